#include "app/shell/ShellMain.h"
#include "app/shell/SingleInstance.h"
#include "platform/AppPaths.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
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
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [variable, kind] : { std::pair { "XDG_DATA_HOME", "data" }, { "XDG_CONFIG_HOME", "config" },
                 { "XDG_STATE_HOME", "state" }, { "XDG_CACHE_HOME", "cache" }, { "XDG_RUNTIME_DIR", "runtime" } })
            env.insert(QString::fromLatin1(variable), folder(QString::fromLatin1(kind)));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(programPath());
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
