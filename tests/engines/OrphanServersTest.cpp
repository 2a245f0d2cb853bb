#include "engines/OrphanServers.h"
#include "platform/UserDefaults.h"

#include "EngineTestSupport.h"
#include "platform/Facility.h"
#include "support/FakeEngineEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using OrphanServers::ProcessInfo;

// Three of the eight rows pass the parent and user tests and match a server path in full. The
// others each miss one condition: 103 has a parent other than 1, 104 belongs to user 2000, 105
// runs a file in another folder, 107 merely names the server as an argument, and 108 has a longer
// file name that begins with the server path.
TEST(OrphanServers, OnlyOwnOrphansMatchingTheServerPathsAreSignalled)
{
    qputenv("QUENVALE_RESOURCES", "/opt/quenvale/share/quenvale");
    const QString developer = testHome() + QStringLiteral("/whisper.cpp/build/bin/whisper-server");
    // The executable is taken as the first word of the command line, which holds as long as no
    // path in the table contains a blank. The last member, the resolved file, stays empty here, so
    // these rows are matched by the executable alone.
    auto process = [](pid_t pid, pid_t parent, uid_t uid, const QString& commandLine) {
        return ProcessInfo{pid, parent, uid, commandLine, QString(), commandLine.section(QLatin1Char(' '), 0, 0)};
    };
    const QList<ProcessInfo> table = {
        process(101, 1, 1000, QStringLiteral("/opt/quenvale/share/quenvale/bin/whisper-server -m x --port 8765")),
        process(102, 1, 1000, QStringLiteral("/opt/quenvale/share/quenvale/bin/llama-server -m y --port 8766")),
        process(103, 500, 1000, QStringLiteral("/opt/quenvale/share/quenvale/bin/whisper-server -m x")),
        process(104, 1, 2000, QStringLiteral("/opt/quenvale/share/quenvale/bin/whisper-server -m x")),
        process(105, 1, 1000, QStringLiteral("/usr/bin/whisper-server -m x")),
        process(106, 1, 1000, developer + QStringLiteral(" -m z")),
        process(107, 1, 1000, QStringLiteral("vim /opt/quenvale/share/quenvale/bin/llama-server")),
        process(108, 1, 1000, QStringLiteral("/opt/quenvale/share/quenvale/bin/llama-server.old")),
    };
    QList<pid_t> signalled;
    // The parent test and the signalling are passed in: parent 1 stands for orphaned, 1000 is the
    // user whose processes may be ended, and the callback just notes the pid.
    const auto result = OrphanServers::killOrphanServers(
        *EngineEnvironment::makeNull(UserDefaults::standard()), table, [](pid_t parent) { return parent == 1; }, 1000,
        [&](pid_t pid) { signalled << pid; });
    // The order is by server and not by table row: both whisper-server processes come first, 101
    // and then the developer build 106, and llama-server 102 follows although it stands before 106
    // in the table.
    EXPECT_EQ(signalled, (QList<pid_t>{101, 106, 102}));
    EXPECT_EQ(result, signalled);
    const QString log = engineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("server orfano terminato: whisper-server pid 101")));
    EXPECT_TRUE(log.contains(QStringLiteral("server orfano terminato: llama-server pid 102")));
    // A process that is passed over leaves no line in the log.
    EXPECT_FALSE(log.contains(QStringLiteral("pid 103")));
    EXPECT_FALSE(log.contains(QStringLiteral("pid 104")));
}

// A server the program started from PATH, through a link, runs a file outside the resources and any checkout:
// it is known by that file.
TEST(OrphanServers, AServerStartedFromPathIsKnownByTheFileItRuns)
{
    const QString folder = testHome() + QStringLiteral("/orphans-path");
    QDir().mkpath(folder + QStringLiteral("/bin"));
    QDir().mkpath(folder + QStringLiteral("/opt"));
    const QString real = folder + QStringLiteral("/opt/whisper-server-1.7");
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The file is empty and never run, but a PATH lookup accepts it only with the execute
    // permission.
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // QFile::link does not replace an existing name, so a link from a previous run would make the
    // next assertion fail.
    QFile::remove(folder + QStringLiteral("/bin/whisper-server")); // left by an earlier repetition
    ASSERT_TRUE(QFile::link(real, folder + QStringLiteral("/bin/whisper-server")));
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front of the old PATH, so this link is found before any installed
    // whisper-server.
    qputenv("PATH", QFile::encodeName(folder + QStringLiteral("/bin:")) + path);
    auto environment = std::make_shared<FakeEngineEnvironment>(UserDefaults::standard());
    // A bare name without a folder forces the lookup through PATH.
    environment->whisperPath = QStringLiteral("whisper-server");
    // The link in bin is followed to its target, so the answer ends in opt/whisper-server-1.7 and
    // not in bin/whisper-server.
    EXPECT_EQ(OrphanServers::serverExecutable(*environment, QStringLiteral("whisper-server")),
        QFileInfo(real).canonicalFilePath());

    auto process = [&](pid_t pid, pid_t parent, const QString& executable, const QString& runs) {
        return ProcessInfo{pid, parent, 1000, executable + QStringLiteral(" --port 8765"), QString(), executable, runs};
    };
    const QString canonical = QFileInfo(real).canonicalFilePath();
    // Rows 201 and 202 name the server differently, by bare name and by the link's full path, but
    // both run the resolved file and both match. Row 203 has a living parent. Row 204 has the
    // right name but runs another file, so the name alone is not enough.
    const QList<ProcessInfo> table = {
        process(201, 1, QStringLiteral("whisper-server"), canonical),
        process(202, 1, folder + QStringLiteral("/bin/whisper-server"), canonical),
        process(203, 500, QStringLiteral("whisper-server"), canonical),
        process(204, 1, QStringLiteral("whisper-server"), QStringLiteral("/usr/bin/other-whisper-server")),
    };
    QList<pid_t> signalled;
    OrphanServers::killOrphanServers(
        *environment, table, [](pid_t parent) { return parent == 1; }, 1000, [&](pid_t pid) { signalled << pid; });
    // PATH is put back after killOrphanServers, because the environment still holds the bare name
    // while the table is examined.
    qputenv("PATH", path);
    EXPECT_EQ(signalled, (QList<pid_t>{201, 202}));

    // The process table reports the file a process runs, links resolved.
    bool found = false;
    for (const ProcessInfo& p : OrphanServers::processTable()) {
        if (p.pid != ::getpid())
            continue;
        // Without this flag the loop would pass without checking anything if the table left out
        // the test's own process.
        found = true;
        EXPECT_EQ(p.realExecutable, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }
    EXPECT_TRUE(found);
}

TEST(OrphanServers, ARealLeftoverServerIsStoppedAndALiveOneIsLeftAlone)
{
    // This process adopts orphaned descendants, as init would, so the test never touches the real init.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const QString resources = QFileInfo(standInBin()).path();
    qputenv("QUENVALE_RESOURCES", resources.toUtf8());
    qputenv("STANDIN_RECORD_DIR", "");
    const QString program = standInBin() + QStringLiteral("/whisper-server");
    // The two servers run the same program, so the port in the command line is what tells them
    // apart.
    const int orphanPort = freeLoopbackPort();
    const int livePort = freeLoopbackPort();

    // A shell that stays as the parent of one server, and one that leaves its server orphaned.
    QProcess live;
    // The wait keeps this shell alive as the parent of its server.
    live.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("'%1' --port %2 & wait").arg(program).arg(livePort)});
    ASSERT_TRUE(live.waitForStarted());
    // Without a wait the shell exits at once with 0 and its server loses its parent; execute
    // returns when the shell has ended.
    ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), QStringLiteral("'%1' --port %2 &").arg(program).arg(orphanPort)}),
              0);

    // The whole command line must match. A shell's own command line contains the same text inside
    // its -c argument and must not be taken for the server.
    auto find = [&](int port) -> std::optional<ProcessInfo> {
        for (const auto& process : OrphanServers::processTable())
            if (process.commandLine == program + QStringLiteral(" --port %1").arg(port))
                return process;
        return std::nullopt;
    };
    std::optional<ProcessInfo> orphan;
    std::optional<ProcessInfo> kept;
    // Tries for about five seconds (500 times 10 ms). Seeing both servers is not enough: the
    // orphan must also have been handed over to this process, or the parent test below would not
    // apply to it.
    for (int i = 0; i < 500 && !(orphan && kept && orphan->parentPid == ::getpid()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        orphan = find(orphanPort);
        kept = find(livePort);
    }
    ASSERT_TRUE(orphan && kept) << "stand-in servers did not start";
    ASSERT_EQ(orphan->parentPid, ::getpid());

    const pid_t self = ::getpid();
    // This process counts as an orphan's parent here, because it takes the place of init. The live
    // server's parent is its shell, whose pid is neither 1 nor this one, so that server is passed
    // over.
    const auto signalled = OrphanServers::killOrphanServers(
        *EngineEnvironment::makeNull(UserDefaults::standard()), OrphanServers::processTable(),
        [&](pid_t parent) { return parent == 1 || parent == self; }, ::getuid(),
        [](pid_t pid) { ::kill(pid, SIGTERM); });
    EXPECT_EQ(signalled, QList<pid_t>{orphan->pid});
    int status = 0;
    // The orphan is now a child of this process, so waitpid can collect it and show that SIGTERM
    // ended it, rather than an exit of its own.
    ASSERT_EQ(::waitpid(orphan->pid, &status, 0), orphan->pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(find(livePort).has_value());

    ::kill(kept->pid, SIGTERM);
    // Once its server has ended, the shell's wait returns and the shell finishes too.
    live.waitForFinished(5000);
    EXPECT_TRUE(engineLog().contains(QStringLiteral("server orfano terminato: whisper-server pid %1").arg(orphan->pid)));
}
