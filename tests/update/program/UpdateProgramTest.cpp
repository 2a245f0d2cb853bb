/*
 * Runs the update as real processes and judges it from outside. The bench test starts the program
 * with its QUENVALE_UPDATE_ variables and reads the line it writes. The other tests start an
 * installed copy from a temporary home on a virtual display, with a loopback server behind it.
 * They find windows by title, answer the offer with the Return key, and then look at the log, the
 * settings file, the current and previous links and the version folders. A release can be spoiled
 * until the program asks for it, because the server reads its fields as a request arrives.
 */
#include "core/SettingsKeys.h"
#include "../ReleaseFixture.h"

#include "support/DesktopTestHelpers.h"
#include "support/ProgramOnDisplay.h"
#include "support/StandInServer.h"
#include "support/XvfbSession.h"
#include "support/ProcessEnd.h"
#include "BuildPaths.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The update bench as a process: the real program with the switch, a feed in a file.
struct BenchRun {
    QTemporaryDir out;
    // Declared after the folder the program writes to, so it is destroyed first: the QProcess
    // destructor kills a program still running before the folder is removed.
    QProcess process;
    // Starts the program without waiting for it, which lets several runs overlap. The feed file is
    // passed as a file address and need not exist.
    BenchRun(const QString& feedFile, const QString& busy)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUENVALE_UPDATE_BENCH"), out.path());
        env.insert(QStringLiteral("QUENVALE_UPDATE_FEED"), QUrl::fromLocalFile(feedFile).toString());
        env.insert(QStringLiteral("QUENVALE_UPDATE_CURRENT"), QStringLiteral("1.0.0"));
        env.insert(QStringLiteral("QUENVALE_UPDATE_BUSY"), busy);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QV_PROGRAM_PATH), {});
    }
    QString line()
    {
        // Blocks until the program has ended, for at most 120 s, so that the file is complete when
        // it is read. The exit code in process has a meaning after this call, not before.
        process.waitForFinished(120000);
        return QString::fromUtf8(readFile(out.path() + QStringLiteral("/update-bench.txt")));
    }
};

TEST(UpdateBench, RecordsWhetherWhenAndHowTheDialogWouldShow)
{
    QTemporaryDir dir;
    const QString newer = dir.path() + QStringLiteral("/newer.json");
    const QString same = dir.path() + QStringLiteral("/same.json");
    writeFile(newer, R"({"version":"1.1.0","url":"https://x/q.tar.gz","changelog":"• Uno"})");
    writeFile(same, R"({"version":"1.0.0","url":"https://x/q.tar.gz"})");
    // All four at once: two of them wait their 12 s.
    BenchRun idle(newer, QStringLiteral("0"));
    BenchRun busy(newer, QStringLiteral("3"));
    // The feed names the running version, so no dialog may show whatever the busy value is, here
    // one that is not a number.
    BenchRun equal(same, QStringLiteral("abc"));
    BenchRun missing(dir.path() + QStringLiteral("/absent.json"), QString());

    const QString idleLine = idle.line();
    EXPECT_EQ(idle.process.exitCode(), 0);
    EXPECT_TRUE(idleLine.startsWith(QStringLiteral("feed=") + QUrl::fromLocalFile(newer).toString()
        + QStringLiteral(" attuale=1.0.0 esito=dialogo versione=1.1.0 titolo=\"È disponibile una nuova versione di "
                         "Quenvale\" dopo=")))
        << idleLine.toStdString();
    EXPECT_TRUE(idleLine.contains(
        QStringLiteral("s attesa=false visibile=true png=") + idle.out.path() + QStringLiteral("/update-bench.png\n")))
        << idleLine.toStdString();
    // A QImage is null when the file is missing or is not a readable picture, so this checks that
    // a picture was really written.
    EXPECT_FALSE(QImage(idle.out.path() + QStringLiteral("/update-bench.png")).isNull());
    EXPECT_TRUE(idle.process.readAllStandardOutput().startsWith("update-bench: feed="));

    const QString busyLine = busy.line();
    EXPECT_TRUE(busyLine.contains(QStringLiteral("esito=dialogo versione=1.1.0"))) << busyLine.toStdString();
    EXPECT_TRUE(busyLine.contains(QStringLiteral("s attesa=true"))) << busyLine.toStdString();
    // Shown at the first 2 s re-check after the 3 s of busy time.
    const double after = busyLine.section(QStringLiteral("dopo="), 1).section(u's', 0, 0).toDouble();
    // Re-checks at 2 s and 4 s put the dialog near 4 s. No upper limit is set, because a loaded
    // machine may be later.
    EXPECT_GE(after, 3.0);

    EXPECT_TRUE(equal.line().endsWith(QStringLiteral(" attuale=1.0.0 esito=nessun-dialogo decisione=none\n")));
    EXPECT_TRUE(missing.line().endsWith(QStringLiteral(" esito=nessun-dialogo decisione=none\n")));
}

// The program as a user installs it: per user, in a temporary home, with a feed and releases on loopback.
struct Installation {
    // Has to stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    QTemporaryDir home;
    QString data = home.path() + QStringLiteral("/data/Quenvale");
    QString config = home.path() + QStringLiteral("/config/Quenvale/defaults.json");
    QString log = home.path() + QStringLiteral("/state/Quenvale/Quenvale.log");

    // A version folder: the test build of the program, its resources, its version and a speech model.
    static void makeVersion(const QString& folder, const QString& version)
    {
        // A copy and not a link, so that the exe entry in /proc resolves to a path inside this
        // version folder; the tests tell by that path which version is running.
        writeFile(folder + QStringLiteral("/bin/quenvale"), readFile(QStringLiteral(QV_TESTKEY_PROGRAM_PATH)), true);
        QDir().mkpath(folder + QStringLiteral("/share"));
        // The copy gets the name quenvale because share/quenvale does not exist yet. Had a file
        // been written there first, cp would put the resources one level deeper, so the two writes
        // below have to come after it.
        QProcess::execute(QStringLiteral("cp"),
            { QStringLiteral("-r"), QStringLiteral(QV_RESOURCES_DIR), folder + QStringLiteral("/share/quenvale") });
        writeFile(folder + QStringLiteral("/share/quenvale/version"), version.toUtf8() + "\n");
        writeFile(folder + QStringLiteral("/share/quenvale/ggml-model.bin"), QByteArray(64, '\0'));
    }

    Installation()
    {
        makeVersion(data + QStringLiteral("/versions/1.0.0"), QStringLiteral("1.0.0"));
        // The link text is relative to the data folder, and the tests compare that text, such as
        // versions/1.0.0, rather than a full path.
        QFile::link(QStringLiteral("versions/1.0.0"), data + QStringLiteral("/current"));
        writeFile(config, R"({"onboardingDone": true})");
        for (const char* sub : { "/state", "/cache", "/run", "/tmp" })
            QDir().mkpath(home.path() + QString::fromLatin1(sub));
        // The XDG base directory rules want a runtime folder that its owner alone can use, hence
        // mode 0700.
        QFile::setPermissions(home.path() + QStringLiteral("/run"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Takes the environment of the test run and points home, settings, data, state, cache and
    // temporary files into the temporary home, so that the program works on this installation and
    // not on the one of whoever runs the tests.
    QProcessEnvironment environment(const QString& display, const QString& base) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString h = home.path();
        env.insert(QStringLiteral("HOME"), h);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), h + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), h + QStringLiteral("/state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), h + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), h + QStringLiteral("/run"));
        env.insert(QStringLiteral("TMPDIR"), h + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The command true opens nothing and reports success, so a web page opened through BROWSER
        // starts no real browser.
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
        // An inherited Wayland display or resources path could lead the program away from the
        // virtual display and from the resources in its own version folder.
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QUENVALE_RESOURCES"));
        for (const char* name :
            { "QUENVALE_API_BASE", "QUENVALE_SYNC_BASE", "QUENVALE_WEB_BASE", "QUENVALE_SITE_BASE" })
            env.insert(QString::fromLatin1(name), base);
        env.insert(QStringLiteral("QUENVALE_UPDATE_FEED"), base + QStringLiteral("/updates.json"));
        return env;
    }

    [[nodiscard]] QString logText() const { return QString::fromUtf8(readFile(log)); }
    // A file that does not hold valid JSON gives an empty object. A missing key therefore proves
    // something only next to another key known to be there.
    [[nodiscard]] QJsonObject defaults() const { return QJsonDocument::fromJson(readFile(config)).object(); }
    [[nodiscard]] QString current() const { return linkText(data + QStringLiteral("/current")); }
};

// The feed and one release on loopback; a test may spoil any of them before the program reads them.
struct ReleaseSite {
    StandInServer server;
    QByteArray tarball;
    QByteArray signature;
    QString releaseUrl;
    qint64 size = 0;
    QString sha256;
    // The tarball handler looks at cut first and then at stall when a request comes; with both
    // false it sends the whole release.
    bool cut = false;
    // Atomic because the test clears it while a server thread is polling it.
    std::atomic<bool> stall { false };

    explicit ReleaseSite(const QString& staging)
    {
        // The release is made before the server starts, so that no request finds the fields empty.
        // The address of the tarball is taken afterwards, from the running server.
        release(staging);
        server.get("/updates.json", [this](const httplib::Request&, httplib::Response& r) { respondJson(r, feed()); });
        server.get("/q.tar.gz", [this](const httplib::Request&, httplib::Response& r) {
            if (cut) {
                // Half the release, then the connection drops.
                respondChunks(r, { tarball.left(tarball.size() / 2) }, 0, "application/gzip", true);
                return;
            }
            if (stall) {
                // Half the release, then nothing until the test lets it go (or gives up).
                r.set_content_provider(size_t(tarball.size()), "application/gzip",
                    [this](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset == 0)
                            return sink.write(tarball.constData(), size_t(tarball.size() / 2));
                        // Polls every 100 ms for at most 600 rounds, about 60 s. Returning false
                        // then breaks off the response: the second half is not sent even when the
                        // test clears stall.
                        for (int i = 0; stall && i < 600; ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        return false;
                    });
                return;
            }
            r.set_content(tarball.toStdString(), "application/gzip");
        });
        server.get("/q.tar.gz.sig", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(signature.toStdString(), "application/octet-stream");
        });
        server.start();
        releaseUrl = server.baseUrl() + QStringLiteral("/q.tar.gz");
    }
    // Runs before the members are destroyed, so a handler still polling stops within about 100 ms
    // instead of holding on for the rest of its minute.
    ~ReleaseSite() { stall = false; }

    // The signed tarball of a staging folder, and what the feed says of it.
    void release(const QString& staging)
    {
        tarball = makeTarball(staging);
        signature = ReleaseFixture::sign(tarball);
        // Size and hash are kept in fields of their own so that a test can change one and leave
        // the others as they were. A second call replaces tarball, signature, size and hash
        // together, but not releaseUrl.
        size = tarball.size();
        sha256 = QString::fromLatin1(QCryptographicHash::hash(tarball, QCryptographicHash::Sha256).toHex());
    }

    // The version is 1.1.0 whatever the tarball holds, which is how a test passes an older release
    // off as a new one.
    [[nodiscard]] QByteArray feed() const
    {
        return QStringLiteral(
            R"({"version":"1.1.0","url":"%1","changelog":"• Dettatura più rapida","size":%2,"sha256":"%3"})")
            .arg(releaseUrl, QString::number(size), sha256)
            .toUtf8();
    }
};

// The id of a window whose title contains the text, once it is mapped.
QString windowNamed(const XvfbSession& session, const QString& title)
{
    QString id;
    waitFor([&] {
        // xdotool reads the title as a regular expression and prints one id per line. The first is
        // taken, so 4194311 and 4194320 on two lines give 4194311; no match leaves the id empty
        // and the search goes on.
        const CommandResult found = session.xdotoolResult(
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title });
        id = QString::fromUtf8(found.standardOutput).trimmed().section(u'\n', 0, 0);
        return !id.isEmpty();
    });
    // Empty when the wait ran out, so a caller has to check it before using it as a window.
    return id;
}

void answerWithReturn(const XvfbSession& session, const QString& window)
{
    // With --sync the call returns once the window is active, so the key that follows goes to it.
    // Activation needs a window manager, which is why openbox is among the required programs.
    session.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
    // Return presses the default button, and the tests count on that button accepting the offer.
    session.xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return") });
}

class UpdateProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here makes gtest skip the test body but still run TearDown, which
        // therefore has to cope with a program that was never started.
        for (const char* program : { "Xvfb", "openbox", "xdotool", "tar" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program)))
                << program << " is needed (scripts/setup installs it)";
        ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
        // The version to update to. ReleaseSite packs this folder in its constructor, so it has to
        // be complete before a test builds one.
        Installation::makeVersion(staging.path() + QStringLiteral("/Quenvale"), QStringLiteral("1.1.0"));
    }
    void TearDown() override
    {
        // Whatever runs from the installation (a relaunched program the test never saw) ends with it.
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            // Entries of /proc such as self or sys fail the conversion and are passed over. Where
            // the exe link cannot be read, the path is empty and does not match. The first program
            // is left out because it is ended below through its QProcess.
            bool numeric = false;
            const qint64 pid = entry.toLongLong(&numeric);
            if (numeric && pid != first.processId()
                && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath().startsWith(install.data))
                started.append(pid);
        }
        for (const qint64 pid : started)
            ::kill(pid_t(pid), SIGTERM);
        // Asks the program to end and kills it if it has not done so after 10 s.
        if (first.state() != QProcess::NotRunning) {
            first.terminate();
            if (!first.waitForFinished(10000))
                first.kill();
        }
    }
    void launch(const QString& base)
    {
        // The same QProcess serves every launch of a test, so the earlier program has to be over
        // first: a QProcess that is still running does not start another.
        first.setProcessEnvironment(install.environment(session.displayName(), base));
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        // Started through the current link, so what runs is the version the link names at that
        // moment.
        first.start(install.data + QStringLiteral("/current/bin/quenvale"), {});
        ASSERT_TRUE(first.waitForStarted(10000));
    }

    // Members are destroyed in reverse order: the process goes before the folders it runs from,
    // and the display goes last.
    XvfbSession session;
    Installation install;
    QTemporaryDir staging;
    QProcess first;
    QList<qint64> started;
};

TEST_F(UpdateProgram, UpdatesRelaunchesAndShowsTheNotesOnce)
{
    ReleaseSite site(staging.path());
    launch(site.server.baseUrl());
    const QString offer = windowNamed(session, QStringLiteral("nuova versione di Quenvale"));
    ASSERT_FALSE(offer.isEmpty()) << install.logText().toStdString();
    EXPECT_TRUE(install.logText().contains(QStringLiteral("aggiornamento: dialogo per 1.1.0 (attuale 1.0.0)")));
    answerWithReturn(session, offer);

    // The old program ends; the helper starts the new version through the current link.
    ASSERT_TRUE(hasEnded(first, 120000)) << install.logText().toStdString();
    EXPECT_TRUE(install.logText().contains(QStringLiteral("aggiornamento 1.1.0 installato, riavvio")));
    EXPECT_EQ(install.current(), QStringLiteral("versions/1.1.0"));
    EXPECT_EQ(linkText(install.data + QStringLiteral("/previous")), QStringLiteral("versions/1.0.0"));
    const QString note = windowNamed(session, QStringLiteral("di nuovo"));
    ASSERT_FALSE(note.isEmpty()) << install.logText().toStdString();
    // The new program is not a child of this test, so its process number is asked of its window.
    // Text that is not a number gives 0, and the check below stops there, because TearDown would
    // otherwise call kill with 0 and signal the test's own process group.
    const qint64 pid = QString::fromUtf8(session.xdotoolResult({ QStringLiteral("getwindowpid"), note }).standardOutput)
                           .trimmed()
                           .toLongLong();
    ASSERT_GT(pid, 0);
    started.append(pid);
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(),
        QFileInfo(install.data + QStringLiteral("/versions/1.1.0/bin/quenvale")).canonicalFilePath());
    // The new version records itself as it shows the note; on a busy machine the window can map first.
    QJsonObject defaults = install.defaults();
    QDeadlineTimer recorded(std::chrono::seconds(30));
    while (defaults.value(SettingsKeys::lastSeenVersion.name()).toString() != QStringLiteral("1.1.0")
        && !recorded.hasExpired()) {
        QThread::msleep(50);
        defaults = install.defaults();
    }
    // Both checks read the same copy of the settings. The version in the second shows that the
    // copy dates from after the update, so the notes are not missing merely because the file could
    // not be read.
    EXPECT_FALSE(defaults.contains(SettingsKeys::pendingChangelog.name())) << "shown once: the notes are gone";
    EXPECT_EQ(defaults.value(SettingsKeys::lastSeenVersion.name()).toString(), QStringLiteral("1.1.0"));
}

TEST_F(UpdateProgram, EveryBadReleaseLeavesTheInstalledVersionRunningWithItsMessage)
{
    // A way to spoil a good release and the log line it has to lead to. The line is searched for
    // within the log, so the row with the cut download can give just its beginning.
    struct Row {
        const char* name;
        std::function<void(ReleaseSite&)> spoil;
        QString logLine;
    };
    // The rows spoil different things, so that different checks have to catch them. A flipped bit
    // keeps the size and breaks the hash, while a size one too large leaves the tarball as it was.
    // 900 shifted left by 30 is 966367641600 bytes, or 921600 MB of 1048576 bytes each, the number
    // in the message; qint64 is needed because the result does not fit in an int.
    const Row rows[] = {
        { "tampered tarball",
            [](ReleaseSite& site) {
                site.tarball[site.tarball.size() / 2] = char(site.tarball[site.tarball.size() / 2] ^ 1);
            },
            QStringLiteral("installazione update fallita: Aggiornamento corrotto (hash non corrispondente)") },
        { "wrong size in the feed", [](ReleaseSite& site) { site.size += 1; },
            QStringLiteral("installazione update fallita: Aggiornamento corrotto (dimensione inattesa)") },
        { "signed by another key",
            [](ReleaseSite& site) {
                // Signs the very bytes being served with a key made from a fixed seed. Size and
                // hash still agree with the feed, so the signature alone is wrong.
                QTemporaryDir scratch;
                writeFile(scratch.path() + QStringLiteral("/r"), site.tarball);
                site.signature = *UpdateVerifier::signFile(
                    scratch.path() + QStringLiteral("/r"), UpdateVerifier::keyPairFromSeed(QByteArray(32, 'x')).second);
            },
            QStringLiteral(
                "installazione update fallita: Firma dell'aggiornamento non valida: installazione annullata.") },
        { "an older signed release relabelled as 1.1.0",
            [](ReleaseSite& site) {
                QTemporaryDir older;
                Installation::makeVersion(older.path() + QStringLiteral("/Quenvale"), QStringLiteral("0.9.0"));
                // Signs the older tarball with the usual key and renews size and hash, so those
                // checks have nothing to object to. What differs is the version inside, 0.9.0
                // against the 1.1.0 of the feed.
                site.release(older.path());
            },
            QStringLiteral("installazione update fallita: L'aggiornamento contiene la versione 0.9.0 invece della "
                           "1.1.0: installazione annullata.") },
        { "900 GB announced", [](ReleaseSite& site) { site.size = qint64(900) << 30; },
            QStringLiteral("installazione update fallita: Aggiornamento troppo grande (921600 MB): installazione "
                           "annullata.") },
        { "download cut in the middle", [](ReleaseSite& site) { site.cut = true; },
            QStringLiteral("download update fallito: ") },
        { "release over plain http to another host",
            [](ReleaseSite& site) { site.releaseUrl = QStringLiteral("http://releases.quenvale.invalid/q.tar.gz"); },
            QStringLiteral("download update fallito: indirizzo non https") },
    };
    // One installation for every row: each failure must leave it as the next launch finds it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new site for each row, so that what one row spoiled does not carry over to the next.
        ReleaseSite site(staging.path());
        row.spoil(site);
        // The log grows across the rows. Reading it from this point keeps a line written for an
        // earlier row from passing for this one.
        const qsizetype logStart = install.logText().size();
        launch(site.server.baseUrl());
        const QString offer = windowNamed(session, QStringLiteral("nuova versione di Quenvale"));
        ASSERT_FALSE(offer.isEmpty()) << install.logText().toStdString();
        answerWithReturn(session, offer);
        const QString failure = windowNamed(session, QStringLiteral("Aggiornamento non riuscito"));
        ASSERT_FALSE(failure.isEmpty()) << install.logText().toStdString();
        const QString log = install.logText().mid(logStart);
        EXPECT_TRUE(log.contains(row.logLine)) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("installato, riavvio")));
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_EQ(install.current(), QStringLiteral("versions/1.0.0"));
        EXPECT_FALSE(QFileInfo::exists(install.data + QStringLiteral("/previous")));
        // Files and hidden entries are listed too, so a working folder or archive left behind by
        // the failed install would show up.
        EXPECT_EQ(QDir(install.data + QStringLiteral("/versions"))
                      .entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("1.0.0") });
        EXPECT_EQ(
            readFile(install.data + QStringLiteral("/versions/1.0.0/share/quenvale/version")), QByteArray("1.0.0\n"));
        EXPECT_FALSE(install.defaults().contains(SettingsKeys::pendingChangelog.name()));
        first.terminate();
        if (!first.waitForFinished(20000)) {
            first.kill();
            first.waitForFinished(5000);
        }
    }
}

// An install killed half way through its download, and versions of earlier updates: the next launch keeps
// only the running version and its rollback.
TEST_F(UpdateProgram, TheNextLaunchRemovesAKilledInstallAndVersionsNoLongerNeeded)
{
    // previous names 0.9.0 as the version to roll back to, so the cleanup has to keep it, unlike
    // the 0.8.0 added further down.
    Installation::makeVersion(install.data + QStringLiteral("/versions/0.9.0"), QStringLiteral("0.9.0"));
    QFile::link(QStringLiteral("versions/0.9.0"), install.data + QStringLiteral("/previous"));
    ReleaseSite site(staging.path());
    site.stall = true;
    launch(site.server.baseUrl());
    const QString offer = windowNamed(session, QStringLiteral("nuova versione di Quenvale"));
    ASSERT_FALSE(offer.isEmpty()) << install.logText().toStdString();
    answerWithReturn(session, offer);
    // The working folder with part of the archive in it.
    const QString versions = install.data + QStringLiteral("/versions");
    QString work;
    ASSERT_TRUE(waitFor(
        [&] {
            // Waits for a file with bytes in it: the folder alone could mean that the download has
            // not begun, and the kill would then come too early to leave a partial archive.
            for (const QString& name : QDir(versions).entryList({ QStringLiteral("quenvale-update-*") }, QDir::Dirs))
                for (const QFileInfo& file : QDir(versions + u'/' + name).entryInfoList(QDir::Files))
                    if (file.size() > 0)
                        work = name;
            return !work.isEmpty();
        },
        60000))
        << install.logText().toStdString();
    ::kill(pid_t(first.processId()), SIGKILL);
    // SIGKILL cannot be handled, so the program gets no chance to remove its working folder.
    ASSERT_TRUE(hasEnded(first, 20000));
    // Releases the handler still polling for the killed program's request.
    site.stall = false;
    EXPECT_TRUE(QFileInfo::exists(versions + u'/' + work));
    // A version an earlier update left behind.
    Installation::makeVersion(versions + QStringLiteral("/0.8.0"), QStringLiteral("0.8.0"));

    // Taken after the kill, so the cleanup lines looked for below come from the second launch.
    const qsizetype logStart = install.logText().size();
    launch(site.server.baseUrl());
    ASSERT_TRUE(waitFor(
        [&] {
            const QString log = install.logText().mid(logStart);
            return log.contains(QStringLiteral("aggiornamento: tolte dalle versioni")) && log.contains(work);
        },
        60000))
        << install.logText().mid(logStart).toStdString();
    // entryList sorts by name, so the order of the two is fixed. 0.8.0 and the working folder are
    // gone; 1.0.0 stays as current and 0.9.0 as previous.
    EXPECT_EQ(QDir(versions).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList { QStringLiteral("0.9.0"), QStringLiteral("1.0.0") }));
    EXPECT_EQ(install.current(), QStringLiteral("versions/1.0.0"));
    EXPECT_EQ(linkText(install.data + QStringLiteral("/previous")), QStringLiteral("versions/0.9.0"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

// The check from the status menu with a feed over plain http to another host: nothing is offered or installed,
// and the program says the check failed rather than that it is up to date.
TEST_F(UpdateProgram, AFeedOverPlainHttpLeavesTheInstallationAloneAndTheMenuCheckSaysItFailed)
{
    // Needed by this test alone, so it is checked here and not in SetUp.
    ASSERT_TRUE(haveProgram(QStringLiteral("trayer"))) << "trayer is needed (scripts/setup installs it)";
    // The panel is started before the program, so there is a tray for the icon to go to.
    TrayHost tray(session);
    ASSERT_TRUE(tray.start()) << tray.error().toStdString();
    // Gets no routes: it is the base address for the program's other services, while the feed is
    // pointed elsewhere below.
    StandInServer site;
    site.start();
    QProcessEnvironment env = install.environment(session.displayName(), site.baseUrl());
    env.insert(QStringLiteral("QUENVALE_UPDATE_FEED"), QStringLiteral("http://updates.quenvale.invalid/updates.json"));
    // launch() is not used because it would leave the feed at the address of the loopback server.
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(install.data + QStringLiteral("/current/bin/quenvale"), {});
    ASSERT_TRUE(first.waitForStarted(10000));

    // "Check for updates…" is the second entry; the icon may take a moment to reach the panel.
    ASSERT_TRUE(waitFor([&] { return tray.chooseFromMenu(2); }, 30000)) << tray.error().toStdString();
    const QString failed = windowNamed(session, QStringLiteral("Controllo aggiornamenti non riuscito"));
    ASSERT_FALSE(failed.isEmpty()) << install.logText().toStdString();
    EXPECT_TRUE(install.logText().contains(QStringLiteral("aggiornamento: controllo non riuscito (feed non letto)")));
    EXPECT_FALSE(install.logText().contains(QStringLiteral("aggiornamento disponibile")));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(install.current(), QStringLiteral("versions/1.0.0"));
}

} // namespace
