#include "app/shell/ShellMain.h"
#include "app/shell/SingleInstance.h"
#include "core/SettingsKeys.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString programPath()
{
    return QStringLiteral(QV_PROGRAM_PATH);
}

// The running program, stopped at the end of the test.
class RunningProgram {
public:
    RunningProgram()
    {
        m_process.setProgram(programPath());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~RunningProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

struct Finished {
    int exitCode = -1;
    QString errorOutput;
};

Finished runSecond(
    const QStringList& arguments, const QStringList& extraEnvironment = {}, const QStringList& removedEnvironment = {})
{
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : removedEnvironment)
        env.remove(name);
    for (const QString& pair : extraEnvironment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    second.setProcessEnvironment(env);
    second.start(programPath(), arguments);
    if (!second.waitForFinished(30000)) {
        second.kill();
        second.waitForFinished();
        return {};
    }
    return { second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1,
        QString::fromUtf8(second.readAllStandardError()) };
}

TEST(SingleInstanceProgram, secondStartRefusesAndHandsItsLinkOver)
{
    ASSERT_TRUE(QFile::exists(programPath())) << programPath().toStdString();
    const LogMark mark;
    RunningProgram first;
    ASSERT_TRUE(first.process().waitForStarted(10000));
    ASSERT_TRUE(mark.waitFor(QStringLiteral("avvio: sequenza di lancio completata"))) << mark.since().toStdString();
    const qint64 pid = first.process().processId();

    const Finished plain = runSecond({});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("istanza già attiva (pid %1): esco").arg(pid)))
        << mark.since().toStdString();
    // Opening the program again shows the running copy's main window.
    EXPECT_TRUE(mark.waitFor(QStringLiteral("istanza: un secondo avvio chiede la finestra principale")))
        << mark.since().toStdString();
    EXPECT_TRUE(mark.waitFor(QStringLiteral("finestra principale: mostrata"))) << mark.since().toStdString();

    const Finished withLink = runSecond({ QStringLiteral("quenvale://connector-ok?error=denied") });
    EXPECT_EQ(withLink.exitCode, 0);
    EXPECT_TRUE(mark.waitFor(QStringLiteral("connettori: ritorno dal browser (deep link) — non riuscito")))
        << mark.since().toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running) << "the running copy goes on";

    // The launch fetches the voice-activity model from the model hub: here the tests' loopback one, and
    // nothing else is tried (no public hub, no public mirror).
    EXPECT_TRUE(mark.waitFor(QStringLiteral("download avviato: ggml-silero-v5.1.2.bin da 127.0.0.1")))
        << mark.since().toStdString();
    for (const QString& line : mark.linesWith(QStringLiteral("download avviato")))
        EXPECT_TRUE(line.endsWith(QStringLiteral(" da 127.0.0.1"))) << line.toStdString();

    // A termination signal quits in order: the quit steps run and the status is 0.
    first.process().terminate();
    ASSERT_TRUE(first.process().waitForFinished(30000));
    EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process().exitCode(), 0);
    EXPECT_TRUE(mark.waitFor(QStringLiteral("chiusura: arresto dei server locali")));
}

// Without any display the program says so in one line on standard error and ends with status 1, instead of
// aborting with nothing said.
TEST(SingleInstanceProgram, withoutADisplayOneLineSaysSoAndTheStatusIsOne)
{
    const Finished run = runSecond({}, { QStringLiteral("QT_QPA_PLATFORM=xcb") },
        { QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY") });
    EXPECT_EQ(run.exitCode, 1) << run.errorOutput.toStdString();
    const QStringList lines = run.errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << run.errorOutput.toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("quenvale: no display to open"))) << lines.first().toStdString();
}

// A second copy on the same data from another session (its own runtime folder, so the session's lock does not
// see the first): it says plainly that another copy holds the data folder and exits, leaving the first alone.
TEST(SingleInstanceProgram, aCopyFromAnotherSessionOnTheSameDataSaysSoAndExits)
{
    const LogMark mark;
    RunningProgram first;
    ASSERT_TRUE(first.process().waitForStarted(10000));
    ASSERT_TRUE(mark.waitFor(QStringLiteral("avvio: sequenza di lancio completata"))) << mark.since().toStdString();
    // The language the second copy speaks is the user's choice (the first copy's start has made its own).
    writeSetting(UserDefaults::standard(), SettingsKeys::appLanguage, QStringLiteral("de"));
    ASSERT_FALSE(UserDefaults::standard().hasUnsavedChanges()) << "the choice reached the file the second copy reads";
    QTemporaryDir otherSession;
    ASSERT_TRUE(QFile::setPermissions(otherSession.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    const Finished second = runSecond({}, { QStringLiteral("XDG_RUNTIME_DIR=") + otherSession.path() });
    EXPECT_EQ(second.exitCode, 1) << second.errorOutput.toStdString();
    EXPECT_TRUE(second.errorOutput.contains(
        QStringLiteral("another copy of Quenvale (pid %1) is using the data folder %2")
            .arg(first.process().processId())
            .arg(applicationSupportDirectory())))
        << second.errorOutput.toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);
    // Started from a desktop menu there is no terminal: the reason goes to a notification in the interface
    // language, and to the log.
    EXPECT_TRUE(mark.since().contains(QStringLiteral("avviso seconda copia: Quenvale läuft bereits (pid %1) und "
                                                     "verwendet den Datenordner %2: diese Kopie wird geschlossen.")
                                          .arg(first.process().processId())
                                          .arg(applicationSupportDirectory())))
        << mark.since().toStdString();
    removeSetting(UserDefaults::standard(), SettingsKeys::appLanguage);
}

// The program on folders of its own (data, config, state, cache, runtime below root), so a test can prepare
// them and read the log it writes there; stopped at the end of the test.
class ProgramInFolders {
public:
    explicit ProgramInFolders(const QString& root)
        : m_root(root)
    {
        QDir().mkpath(folder(QStringLiteral("runtime")));
        QFile::setPermissions(folder(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~ProgramInFolders()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString folder(const QString& kind) const { return m_root + QLatin1Char('/') + kind; }
    // wrapper: a command the program runs under (e.g. setpriv with fewer rights).
    bool start(const QStringList& extraEnvironment = {}, const QStringList& wrapper = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : extraEnvironment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        for (const auto& [variable, kind] : { std::pair { "XDG_DATA_HOME", "data" }, { "XDG_CONFIG_HOME", "config" },
                 { "XDG_STATE_HOME", "state" }, { "XDG_CACHE_HOME", "cache" }, { "XDG_RUNTIME_DIR", "runtime" } })
            env.insert(QString::fromLatin1(variable), folder(QString::fromLatin1(kind)));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (wrapper.isEmpty())
            m_process.start(programPath());
        else
            m_process.start(wrapper.first(), wrapper.mid(1) + QStringList { programPath() });
        return m_process.waitForStarted(10000);
    }
    QString log() const
    {
        QFile file(folder(QStringLiteral("state/Quenvale/Quenvale.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool waitForLog(const QString& text) const
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!log().contains(text)) {
            if (elapsed.elapsed() > peerDeadline.count())
                return false;
            QThread::msleep(50);
        }
        return true;
    }
    // The log is the folders' own and outlives a run: a later start's launch is the nth such line.
    bool waitForLaunches(qsizetype launches) const
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (log().count(QStringLiteral("avvio: sequenza di lancio completata")) < launches) {
            if (elapsed.elapsed() > peerDeadline.count())
                return false;
            QThread::msleep(50);
        }
        return true;
    }
    QProcess& process() { return m_process; }

private:
    QString m_root;
    QProcess m_process;
};

// Started under a umask of 000, the program makes its folders and files for the user alone, and narrows
// those an earlier start left open.
TEST(SingleInstanceProgram, whatTheProgramKeepsIsTheUsersAloneWhateverTheUmask)
{
    QTemporaryDir root;
    ProgramInFolders program(root.path());
    const QString data = program.folder(QStringLiteral("data/Quenvale"));
    QDir().mkpath(data);
    ::chmod(QFile::encodeName(data).constData(), 0777);
    {
        QFile history(data + QStringLiteral("/history.jsonl"));
        ASSERT_TRUE(history.open(QIODevice::WriteOnly));
    }
    ::chmod(QFile::encodeName(data + QStringLiteral("/history.jsonl")).constData(), 0666);

    const mode_t previous = ::umask(0);
    const bool started = program.start();
    ::umask(previous);
    ASSERT_TRUE(started);
    EXPECT_TRUE(program.waitForLog(QStringLiteral("avvio: sequenza di lancio completata"))) << program.log().toStdString();
    program.process().terminate();
    EXPECT_TRUE(program.process().waitForFinished(30000));

    QStringList open;
    int seen = 0;
    for (const QString& top : { QStringLiteral("data"), QStringLiteral("config"), QStringLiteral("state") }) {
        const QString folder = program.folder(top + QStringLiteral("/Quenvale"));
        QStringList paths { folder };
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths) {
            struct stat info { };
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode) || S_ISSOCK(info.st_mode))
                continue;
            ++seen;
            if ((info.st_mode & 077) != 0)
                open << QStringLiteral("%1 %2").arg(info.st_mode & 07777, 0, 8).arg(path);
        }
    }
    EXPECT_GT(seen, 3);
    EXPECT_TRUE(open.isEmpty()) << open.join(QLatin1Char('\n')).toStdString();
}

// Settings that cannot be read are set aside, and the user is told once, in a window of the program, what was
// set aside and where the copy is.
TEST(SingleInstanceProgram, damagedSettingsAreSetAsideAndTheUserIsToldWhereTheCopyIs)
{
    QTemporaryDir root;
    ProgramInFolders program(root.path());
    const QString settings = program.folder(QStringLiteral("config/Quenvale/defaults.json"));
    QDir().mkpath(QFileInfo(settings).absolutePath());
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"accountEmail\": \"ada@exa");
    }
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForLog(QStringLiteral("avviso file messo da parte: ") + settings + QStringLiteral(" -> ")))
        << program.log().toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("avvio: sequenza di lancio completata")));
    const QStringList copies = QDir(QFileInfo(settings).absolutePath()).entryList({ QStringLiteral("defaults.json.bad-*") });
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(program.log().count(QStringLiteral("avviso file messo da parte: ")), 1);
    EXPECT_TRUE(program.log().contains(QDir(QFileInfo(settings).absolutePath()).filePath(copies.first())));
}

// A mode that shows windows cannot run without a display: it names itself and ends with status 2
// instead of aborting in the display connection.
TEST(SingleInstanceProgram, developerModeWithWindowsAndNoDisplayEndsWithStatusTwo)
{
    const Finished run = runSecond({}, { QStringLiteral("QUENVALE_HUD_SELFTEST=1") },
        { QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM") });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("QUENVALE_HUD_SELFTEST"))) << run.errorOutput.toStdString();
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("non c'è un display"))) << run.errorOutput.toStdString();
}

// The switches are tested before any application object exists: without a display a mode that shows
// nothing must not abort in the display connection.
TEST(SingleInstanceProgram, developerModesRunWithoutADisplay)
{
    const QStringList noDisplay
        = { QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM") };
    // Modes not built yet, and the reply harness without its socket and folder, end with status 2 and name
    // themselves; the UI shots render offscreen and the sync self-test draws nothing: both need no display.
    const struct {
        const char* variable;
        int exitCode;
    } rows[] = { { "QUENVALE_SYNC_SELFTEST=1", 0 }, { "QUENVALE_REPLY_E2E=1", 2 }, { "QUENVALE_UI_SHOTS=", 0 },
        { "QUENVALE_PANELS_PREVIEW=1", 2 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variable);
        const Finished run = runSecond({}, { QString::fromLatin1(row.variable) }, noDisplay);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.errorOutput.toStdString();
        if (row.exitCode != 0) {
            EXPECT_TRUE(run.errorOutput.contains(QString::fromLatin1(row.variable).section(u'=', 0, 0)))
                << run.errorOutput.toStdString();
        }
    }
}

TEST(SingleInstance, claimsOnceAndDeliversHandedOverLinksInOrder)
{
    QTemporaryDir folder;
    SingleInstance primary(folder.path());
    ASSERT_EQ(primary.claim(), SingleInstance::Claim::primary);
    QList<QStringList> received;
    QObject::connect(&primary, &SingleInstance::urlsReceived, [&](const QStringList& urls) { received << urls; });

    SingleInstance second(folder.path());
    ASSERT_EQ(second.claim(), SingleInstance::Claim::otherRunning);
    EXPECT_EQ(second.otherPid(), QCoreApplication::applicationPid());

    // The hand-over blocks on the socket, so it runs beside the listening event loop.
    bool delivered = false;
    QThread* sender = QThread::create([&] {
        delivered = second.handOver(
            { QStringLiteral("quenvale://a"), QStringLiteral("quenvale://b") }, std::chrono::seconds(10));
    });
    sender->start();
    QElapsedTimer elapsed;
    elapsed.start();
    while (received.isEmpty() && elapsed.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    sender->wait();
    delete sender;
    EXPECT_TRUE(delivered);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0), (QStringList { "quenvale://a", "quenvale://b" }));
}

TEST(SingleInstance, secondStartWithoutLinksAsksTheRunningCopyToShowItself)
{
    QTemporaryDir folder;
    SingleInstance primary(folder.path());
    ASSERT_EQ(primary.claim(), SingleInstance::Claim::primary);
    int reopens = 0;
    int linkDeliveries = 0;
    QObject::connect(&primary, &SingleInstance::reopenRequested, [&] { ++reopens; });
    QObject::connect(&primary, &SingleInstance::urlsReceived, [&](const QStringList&) { ++linkDeliveries; });

    SingleInstance second(folder.path());
    ASSERT_EQ(second.claim(), SingleInstance::Claim::otherRunning);
    bool delivered = false;
    QThread* sender = QThread::create([&] { delivered = second.handOver({}, std::chrono::seconds(10)); });
    sender->start();
    QElapsedTimer elapsed;
    elapsed.start();
    while (reopens == 0 && elapsed.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    sender->wait();
    delete sender;
    EXPECT_TRUE(delivered);
    EXPECT_EQ(reopens, 1);
    EXPECT_EQ(linkDeliveries, 0);
}

// The fallback folder lives in the shared temporary folder, where another user may have made it first.
TEST(SingleInstance, folderMustBeAPrivateFolderOfThisUser)
{
    QTemporaryDir parent;
    const auto mode = [](const QString& path) {
        struct stat info { };
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };

    const QString fresh = parent.filePath(QStringLiteral("fresh"));
    EXPECT_EQ(SingleInstance(fresh).claim(), SingleInstance::Claim::primary);
    EXPECT_EQ(mode(fresh), 0700) << "made owner-only";

    const QString open = parent.filePath(QStringLiteral("open"));
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0755), 0);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    EXPECT_EQ(SingleInstance(open).claim(), SingleInstance::Claim::unchecked);
    EXPECT_EQ(mode(open), 0755) << "someone else's choice is not changed";
    EXPECT_FALSE(QFile::exists(open + QStringLiteral("/quenvale.lock")));

    const QString target = parent.filePath(QStringLiteral("target"));
    ASSERT_EQ(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
    const QString link = parent.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(SingleInstance(link).claim(), SingleInstance::Claim::unchecked);

    const QString foreign = parent.filePath(QStringLiteral("foreign"));
    ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
    if (::chown(QFile::encodeName(foreign).constData(), ::getuid() + 4242, ::getgid()) == 0) {
        EXPECT_EQ(SingleInstance(foreign).claim(), SingleInstance::Claim::unchecked);
        EXPECT_FALSE(QFile::exists(foreign + QStringLiteral("/quenvale.lock")));
    }
}

TEST(SingleInstance, staleLockOfADeadCopyIsTakenOver)
{
    QTemporaryDir folder;
    {
        // A lock whose owner is gone: pid 0x7fffffff does not exist.
        QFile lock(QDir(folder.path()).filePath(QStringLiteral("quenvale.lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("2147483647\nquenvale\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    SingleInstance instance(folder.path());
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::primary);
}

TEST(SingleInstance, withoutARuntimeFolderEachUserGetsAFolderOfTheirOwn)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = SingleInstance::defaultFolder();
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_TRUE(folder.startsWith(temporaryDirectory()));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/quenvale-%1").arg(::getuid())));
    EXPECT_EQ(SingleInstance::defaultFolder(), QString::fromLocal8Bit(saved));
}

TEST(ShellMain, keepsOnlyQuenvaleLinksFromTheArguments)
{
    EXPECT_EQ(deepLinkArguments({ "quenvale", "quenvale://auth#token=x", "--flag", "https://example.com",
                  "quenvale:///connector-ok" }),
        (QStringList { "quenvale://auth#token=x", "quenvale:///connector-ok" }));
    EXPECT_TRUE(deepLinkArguments({ "quenvale://not-the-program-name" }).isEmpty()) << "argument 0 is the program";
}

} // namespace

// The settings a start writes, on a configuration disk that is full or read-only: the quit (SIGTERM, as a
// logout sends) tries once more, says in the user's language what was not saved and where it waits, keeps it
// in the state folder, and the next start with room writes it.
TEST(SingleInstanceProgram, settingsAQuitCouldNotSaveLandAtTheNextStart)
{
    for (const auto& [fault, cause] : diskFaultCauses) {
        SCOPED_TRACE(fault.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/config")));
        SmallDisk disk(root.path() + QStringLiteral("/config"), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/Quenvale")));
        const QString settings = disk.path() + QStringLiteral("/Quenvale/defaults.json");
        ASSERT_TRUE(breakDisk(disk, fault));
        const QStringList german { QStringLiteral("LANGUAGE=de"), QStringLiteral("LANG=de_DE.UTF-8") };
        {
            ProgramInFolders first(root.path());
            ASSERT_TRUE(first.start(german));
            ASSERT_TRUE(first.waitForLog(QStringLiteral("avvio: sequenza di lancio completata")))
                << first.log().toStdString();
            ASSERT_TRUE(first.waitForLog(QStringLiteral("salvataggio fallito: settings"))) << first.log().toStdString();
            first.process().terminate();
            ASSERT_TRUE(first.process().waitForFinished(30000));
            EXPECT_TRUE(
                first.log().contains(QStringLiteral("Beim Beenden nicht gespeichert: die Einstellungen in %1 (%2)")
                                         .arg(settings, QString::fromUtf8(cause))))
                << first.log().toStdString();
        }
        const QDir kept(root.path() + QStringLiteral("/state/Quenvale/unsaved"));
        EXPECT_EQ(kept.entryList(QDir::Files).size(), 1);
        EXPECT_FALSE(QFile::exists(settings));

        mendDisk(disk, fault);
        ProgramInFolders second(root.path());
        ASSERT_TRUE(second.start(german));
        // The first start's lines are in the same log: the second's launch is the second such line.
        ASSERT_TRUE(second.waitForLaunches(2)) << second.log().toStdString();
        EXPECT_TRUE(second.log().contains(QStringLiteral("avvio: %1 salvato da").arg(settings)))
            << second.log().toStdString();
        EXPECT_TRUE(kept.entryList(QDir::Files).isEmpty());
        const QJsonObject landed = QJsonDocument::fromJson(readWholeFile(settings).value_or(QByteArray())).object();
        EXPECT_EQ(landed.value(QStringLiteral("appLanguage")).toString(), QStringLiteral("de"))
            << "the first start's settings did not land";
    }
}

// Settings another user owns (left by one start with sudo): the program, which cannot read them, says so once in
// the user's language with the file's path, the cause and what to do, and leaves the file as it is. The test
// runs as root: the program runs without root's right to read any file, so the owner's permissions hold.
TEST(SingleInstanceProgram, settingsItCannotReadAreToldOnceWithPathCauseAndRemedyAndLeftAsTheyAre)
{
    QTemporaryDir root;
    ProgramInFolders program(root.path());
    const QString settings = program.folder(QStringLiteral("config/Quenvale/defaults.json"));
    const QByteArray theirs = "{\"onboardingDone\": true, \"appLanguage\": \"de\"}\n";
    ASSERT_TRUE(writeFileAtomically(settings, theirs));
    ASSERT_EQ(::chown(QFile::encodeName(settings).constData(), 1, 1), 0);
    const QStringList withoutRootsReading { QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
        QStringLiteral("-dac_override,-dac_read_search") };
    ASSERT_TRUE(
        program.start({ QStringLiteral("LANGUAGE=de"), QStringLiteral("LANG=de_DE.UTF-8") }, withoutRootsReading));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("avviso file illeggibile: ") + settings))
        << program.log().toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("avvio: sequenza di lancio completata")))
        << program.log().toStdString();
    const QString log = program.log();
    EXPECT_EQ(log.count(QStringLiteral("avviso file illeggibile: ")), 1) << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Quenvale kann %1 nicht lesen (keine Berechtigung, sie zu lesen)").arg(settings)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("sudo chown $(id -un): \"%1\"").arg(settings))) << log.toStdString();
    program.process().terminate();
    ASSERT_TRUE(program.process().waitForFinished(30000));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(settings).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 1u) << "the file was replaced";
    EXPECT_EQ(readWholeFile(settings).value_or(QByteArray()), theirs);
}

// A history the program cannot read, owned by another user or with no read mode: each start tells the user once
// with its path, the cause and the command that gives it back, and leaves it, and the audio it names, as they are.
TEST(SingleInstanceProgram, aHistoryItCannotReadIsToldAndLeftAsItIsWithItsAudio)
{
    const struct {
        const char* name;
        uid_t owner;
        mode_t mode;
    } cases[] = { { "owned by another user", 1, 0600 }, { "no read mode", 0, 0000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ProgramInFolders program(root.path());
        const QString history = program.folder(QStringLiteral("data/Quenvale/history.jsonl"));
        const QString audio = program.folder(QStringLiteral("data/Quenvale/audio/A1.m4a"));
        const QByteArray theirs
            = R"({"id":"A1","ts":"2025-03-14T09:00:00Z","raw":"prima","final":"prima","audio":"A1.m4a"})"
              "\n";
        ASSERT_TRUE(writeFileAtomically(history, theirs));
        ASSERT_TRUE(writeFileAtomically(audio, "recording"));
        ASSERT_TRUE(writeFileAtomically(program.folder(QStringLiteral("config/Quenvale/defaults.json")),
            R"({"onboardingDone": true, "appLanguage": "de"})"));
        ASSERT_EQ(::chown(QFile::encodeName(history).constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(history).constData(), c.mode), 0);
        struct stat before { };
        ASSERT_EQ(::stat(QFile::encodeName(history).constData(), &before), 0);
        // Without root's right to read and write any file, so the owner and the mode hold.
        const QStringList withoutRootsReading { QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
            QStringLiteral("-dac_override,-dac_read_search") };
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            ProgramInFolders run(root.path());
            ASSERT_TRUE(run.start({}, withoutRootsReading));
            ASSERT_TRUE(run.waitForLaunches(start)) << run.log().toStdString();
            ASSERT_TRUE(run.waitForLog(QStringLiteral("avviso file illeggibile: ") + history))
                << run.log().toStdString();
            run.process().terminate();
            ASSERT_TRUE(run.process().waitForFinished(30000));
        }
        const QString log = program.log();
        EXPECT_TRUE(log.contains(QStringLiteral("Quenvale kann den Diktatverlauf nicht lesen"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("kann %1 nicht lesen (keine Berechtigung, sie zu lesen)").arg(history)))
            << log.toStdString();
        EXPECT_TRUE(
            log.contains(QStringLiteral("deine Diktate werden beiseitegelegt, bis Quenvale sie hinzufügen kann")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("sudo chown $(id -un): \"%1\" && chmod u+rw \"%1\"").arg(history)))
            << log.toStdString();
        struct stat after { };
        ASSERT_EQ(::stat(QFile::encodeName(history).constData(), &after), 0) << "the history is gone from its place";
        EXPECT_EQ(after.st_ino, before.st_ino) << "the history was replaced";
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(readWholeFile(history).value_or(QByteArray()), theirs);
        const QStringList beside
            = QDir(QFileInfo(history).absolutePath()).entryList({ QStringLiteral("history.jsonl*") });
        EXPECT_EQ(beside, QStringList { QStringLiteral("history.jsonl") })
            << "set aside: " << beside.join(u' ').toStdString();
        EXPECT_EQ(readWholeFile(audio).value_or(QByteArray()), QByteArray("recording")) << "its audio was pruned";
    }
}

// A history with one line that is not UTF-8: at start the program keeps every other record, sets the bad line
// alone aside and tells the user once where it is; the next start tells nothing more.
TEST(SingleInstanceProgram, aHistoryLineThatIsNotUtf8IsToldAtStartAndTheRestIsKept)
{
    QTemporaryDir root;
    const QString history = root.path() + QStringLiteral("/data/Quenvale/history.jsonl");
    const QByteArray first = R"({"id":"A1","ts":"2025-03-14T09:00:00Z","raw":"prima","final":"prima"})";
    const QByteArray bad = "{\"id\":\"B2\",\"ts\":\"2025-03-14T09:01:00Z\",\"raw\":\"\xff\",\"final\":\"b\"}";
    const QByteArray last = R"({"id":"C3","ts":"2025-03-14T09:02:00Z","raw":"ultima","final":"ultima"})";
    ASSERT_TRUE(writeFileAtomically(history, first + "\n" + bad + "\n" + last + "\n"));
    ASSERT_TRUE(writeFileAtomically(root.path() + QStringLiteral("/config/Quenvale/defaults.json"),
        R"({"onboardingDone": true, "appLanguage": "de"})"));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ProgramInFolders program(root.path());
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForLaunches(start)) << program.log().toStdString();
        if (start == 1) {
            ASSERT_TRUE(program.waitForLog(QStringLiteral("avviso file messo da parte: ") + history))
                << program.log().toStdString();
        }
        program.process().terminate();
        ASSERT_TRUE(program.process().waitForFinished(30000));
        EXPECT_EQ(program.log().count(QStringLiteral("avviso file messo da parte: ")), 1)
            << program.log().toStdString();
        const QStringList aside
            = QDir(QFileInfo(history).absolutePath()).entryList({ QStringLiteral("history.jsonl.undecodable-*") });
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readWholeFile(QFileInfo(history).absoluteDir().filePath(aside.first())), bad + "\n");
        const QByteArray live = readWholeFile(history).value_or(QByteArray());
        EXPECT_TRUE(live.contains("\"A1\"") && live.contains("\"C3\"")) << live.toStdString();
    }
}
