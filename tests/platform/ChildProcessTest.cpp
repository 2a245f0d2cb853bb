#include "platform/ChildProcess.h"

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// Polls until the child ends; a bound only so a broken child cannot hang the suite.
std::optional<int> waitForExit(ChildProcess& child)
{
    for (int i = 0; i < 1000 && child.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return child.exitCode();
}

// True once the process is gone or only a zombie waiting for a reaper that is not us.
bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const auto close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && (text.at(close + 2) == 'Z' || text.at(close + 2) == 'X');
}
} // namespace

TEST(ChildProcessSpawn, OutputGoesToFilesAndTheExitIsReaped)
{
    QTemporaryDir dir;
    ChildProcess::Options options;
    options.program = QStringLiteral("sh");
    options.arguments = { QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; echo $QV_X; pwd; exit 3") };
    options.stdoutPath = dir.filePath(QStringLiteral("out.txt"));
    options.stderrPath = dir.filePath(QStringLiteral("err.txt"));
    options.extraEnvironment = { { QStringLiteral("QV_X"), QStringLiteral("extra value") } };
    options.workingDirectory = dir.path();
    QString error;
    auto child = ChildProcess::spawn(options, &error);
    ASSERT_NE(child, nullptr) << error.toStdString();
    EXPECT_EQ(waitForExit(*child), 3);
    EXPECT_EQ(readFile(options.stdoutPath), QByteArray("out\nextra value\n") + dir.path().toUtf8() + "\n");
    EXPECT_EQ(readFile(options.stderrPath), QByteArray("err\n"));
    EXPECT_EQ(::waitpid(child->pid(), nullptr, WNOHANG), -1) << "already reaped";
}

TEST(ChildProcessSpawn, FailuresAreReportedNotStarted)
{
    struct Row {
        const char* name;
        QString program;
        QString workingDirectory;
    };
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const Row rows[] = {
        { "unknown program", QStringLiteral("quenvale-no-such-program"), QString() },
        { "not executable", plain.fileName(), QString() },
        { "missing working folder", QStringLiteral("/bin/sh"), dir.filePath(QStringLiteral("nowhere")) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChildProcess::Options options;
        options.program = row.program;
        options.workingDirectory = row.workingDirectory;
        QString error;
        EXPECT_EQ(ChildProcess::spawn(options, &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ChildProcessTerminate, TermThenKill)
{
    ChildProcess::Options polite;
    polite.program = QStringLiteral("sleep");
    polite.arguments = { QStringLiteral("30") };
    auto child = ChildProcess::spawn(polite);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isRunning());
    child->terminate();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->exitCode(), 128 + SIGTERM);

    QTemporaryDir dir;
    ChildProcess::Options stubborn;
    stubborn.program = QStringLiteral("sh");
    // Says when the trap is in place, so the TERM surely meets it.
    stubborn.arguments
        = { QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo ready; while :; do sleep 0.05; done") };
    stubborn.stdoutPath = dir.filePath(QStringLiteral("ready"));
    auto deaf = ChildProcess::spawn(stubborn);
    ASSERT_NE(deaf, nullptr);
    for (int i = 0; i < 500 && readFile(stubborn.stdoutPath).isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    deaf->terminate(std::chrono::milliseconds(200));
    EXPECT_EQ(deaf->exitCode(), 128 + SIGKILL);
}

TEST(ChildProcessTerminate, ChildDiesWithItsParent)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const QString sleepPath = findOnPath(QStringLiteral("sleep"));
    ASSERT_FALSE(sleepPath.isEmpty());
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ChildProcess::Options options;
        options.program = sleepPath;
        options.arguments = { QStringLiteral("30") };
        auto child = ChildProcess::spawn(options);
        const pid_t pid = child ? child->pid() : -1;
        (void)!::write(pipeFds[1], &pid, sizeof pid);
        ::_exit(0); // no destructor: only the kernel's parent-death signal can stop the child
    }
    ::close(pipeFds[1]);
    pid_t grandchild = -1;
    ASSERT_EQ(::read(pipeFds[0], &grandchild, sizeof grandchild), ssize_t(sizeof grandchild));
    ::close(pipeFds[0]);
    ::waitpid(parent, nullptr, 0);
    ASSERT_GT(grandchild, 0);
    bool ended = false;
    for (int i = 0; i < 500 && !(ended = processEnded(grandchild)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended);
    if (!ended)
        ::kill(grandchild, SIGKILL);
}

TEST(RunCommand, OutputInputDeadlineAndMissingPrograms)
{
    const CommandResult echoed = runCommand(QStringLiteral("cat"), {}, std::chrono::milliseconds(5000), "piped in");
    EXPECT_TRUE(echoed.succeeded());
    EXPECT_EQ(echoed.standardOutput, QByteArray("piped in"));

    const CommandResult failing = runCommand(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("echo e >&2; exit 4") }, std::chrono::milliseconds(5000));
    EXPECT_TRUE(failing.started);
    EXPECT_FALSE(failing.succeeded());
    EXPECT_EQ(failing.exitCode, 4);
    EXPECT_EQ(failing.standardError, QByteArray("e\n"));

    const CommandResult slow
        = runCommand(QStringLiteral("sleep"), { QStringLiteral("10") }, std::chrono::milliseconds(1000));
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.succeeded());

    const CommandResult missing
        = runCommand(QStringLiteral("quenvale-no-such-program"), {}, std::chrono::milliseconds(500));
    EXPECT_FALSE(missing.started);

    EXPECT_FALSE(findOnPath(QStringLiteral("sh")).isEmpty());
    EXPECT_TRUE(findOnPath(QStringLiteral("quenvale-no-such-program")).isEmpty());
}
