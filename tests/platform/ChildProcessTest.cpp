#include "platform/ChildProcess.h"

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

bool waitUntilEnded(pid_t pid)
{
    for (int i = 0; i < 1000; ++i) {
        if (processEnded(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL); // leave nothing behind for the next test
    return false;
}

// Waits for a file the child writes once it is ready (a generous bound for a loaded machine).
QByteArray waitForFile(const QString& path)
{
    for (int i = 0; i < 1000; ++i) {
        const QByteArray content = readFile(path);
        if (content.endsWith('\n'))
            return content.trimmed();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

ChildProcess::Options shell(const QString& script)
{
    ChildProcess::Options options;
    options.program = QStringLiteral("sh");
    options.arguments = { QStringLiteral("-c"), script };
    return options;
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
        QString stdoutPath;
    };
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const Row rows[] = {
        { "unknown program", QStringLiteral("quenvale-no-such-program"), QString() },
        { "not executable", plain.fileName(), QString() },
        { "missing working folder", QStringLiteral("/bin/sh"), dir.filePath(QStringLiteral("nowhere")) },
        { "output file cannot be opened", QStringLiteral("/bin/sh"), QString(),
            dir.filePath(QStringLiteral("nowhere/out.txt")) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChildProcess::Options options;
        options.program = row.program;
        options.workingDirectory = row.workingDirectory;
        options.stdoutPath = row.stdoutPath;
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
    // The parent's role, in a fresh copy of this program: a bare fork of this threaded process may not start
    // threads of its own (a lock another thread held at the fork, the allocator's under the sanitizers, stays
    // held in the copy for good).
    if (const QByteArray fd = qgetenv("QV_TEST_PARENT_PIPE"); !fd.isEmpty()) {
        ChildProcess::Options options;
        options.program = findOnPath(QStringLiteral("sleep"));
        options.arguments = { QStringLiteral("30") };
        auto child = ChildProcess::spawn(options);
        const pid_t pid = child ? child->pid() : -1;
        (void)!::write(fd.toInt(), &pid, sizeof pid);
        ::_exit(0); // no destructor: only the kernel's parent-death signal can stop the child
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_FALSE(findOnPath(QStringLiteral("sleep")).isEmpty());
    // Everything the copy needs is made before the fork: between fork and exec only system calls.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ChildProcessTerminate.ChildDiesWithItsParent";
    std::string pipeVariable = "QV_TEST_PARENT_PIPE=" + std::to_string(pipeFds[1]);
    std::vector<char*> arguments { const_cast<char*>(self.c_str()), filter.data(), nullptr };
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.push_back(*variable);
    environment.push_back(pipeVariable.data());
    environment.push_back(nullptr);
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ::close(pipeFds[0]);
        ::execve(self.c_str(), arguments.data(), environment.data());
        ::_exit(127);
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

TEST(ChildProcessSpawn, OnlyTheStandardDescriptorsAreInherited)
{
    // A file and a socket opened without close-on-exec, as a library might.
    QTemporaryDir dir;
    const int file
        = ::open(QFile::encodeName(dir.filePath(QStringLiteral("held"))).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 3);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socket, 3);
    const QString script
        = QStringLiteral("for fd in %1 %2; do if [ -e /proc/$$/fd/$fd ]; then echo held $fd; fi; done; echo done")
              .arg(file)
              .arg(socket);

    auto options = shell(script);
    options.stdoutPath = dir.filePath(QStringLiteral("spawned.txt"));
    auto child = ChildProcess::spawn(options);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(waitForExit(*child), 0);
    EXPECT_EQ(readFile(options.stdoutPath), QByteArray("done\n"));

    const CommandResult ran
        = runCommand(QStringLiteral("sh"), { QStringLiteral("-c"), script }, std::chrono::milliseconds(10000));
    EXPECT_TRUE(ran.succeeded());
    EXPECT_EQ(ran.standardOutput, QByteArray("done\n"));
    ::close(file);
    ::close(socket);
}

TEST(ChildProcessTerminate, WhatTheChildStartedStopsWithIt)
{
    // A wrapper script whose real server ignores SIGTERM (another one would honour it).
    QTemporaryDir dir;
    const QString pids = dir.filePath(QStringLiteral("pids"));
    auto options = shell(
        QStringLiteral("(trap '' TERM; exec sleep 300) & deaf=$!; sleep 300 & echo $deaf $! > %1; wait").arg(pids));
    auto child = ChildProcess::spawn(options);
    ASSERT_NE(child, nullptr);
    const QList<QByteArray> started = waitForFile(pids).split(' ');
    ASSERT_EQ(started.size(), 2);
    child->terminate(std::chrono::milliseconds(300));
    for (const auto& pid : started)
        EXPECT_TRUE(waitUntilEnded(pid_t(pid.toInt()))) << "grandchild " << pid.toStdString() << " survived";

    // A wrapper that already ended leaves its server to the next terminate().
    const QString server = dir.filePath(QStringLiteral("server"));
    auto wrapper = ChildProcess::spawn(shell(QStringLiteral("sleep 300 & echo $! > %1").arg(server)));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(waitForExit(*wrapper), 0);
    const pid_t orphan = pid_t(waitForFile(server).toInt());
    ASSERT_GT(orphan, 0);
    wrapper->terminate(std::chrono::milliseconds(300));
    EXPECT_TRUE(waitUntilEnded(orphan));
}

TEST(RunCommand, ADeadlineStopsWhatTheCommandStarted)
{
    QTemporaryDir dir;
    const QString pid = dir.filePath(QStringLiteral("pid"));
    const CommandResult slow = runCommand(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $! > %1; wait").arg(pid) },
        std::chrono::milliseconds(1000));
    EXPECT_TRUE(slow.timedOut);
    const pid_t grandchild = pid_t(waitForFile(pid).toInt());
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(waitUntilEnded(grandchild));
}

TEST(ChildProcessTerminate, TheThreadThatSpawnedCanEndFirst)
{
    // The kernel's parent-death signal follows the spawning thread: a worker that spawns a server and
    // ends must not take the server with it.
    std::unique_ptr<ChildProcess> child;
    pid_t workerThread = 0;
    std::thread worker([&] {
        workerThread = pid_t(::syscall(SYS_gettid));
        ChildProcess::Options options;
        options.program = QStringLiteral("sleep");
        options.arguments = { QStringLiteral("300") };
        child = ChildProcess::spawn(options);
    });
    worker.join();
    ASSERT_NE(child, nullptr);
    // Gone from the task list only after the kernel sent any parent-death signal.
    const QString task = QStringLiteral("/proc/self/task/%1").arg(workerThread);
    for (int i = 0; i < 1000 && QFileInfo::exists(task); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(QFileInfo::exists(task));
    // A signal already sent decides how the child ends, whatever comes after it.
    ::kill(child->pid(), SIGKILL);
    EXPECT_EQ(waitForExit(*child), 128 + SIGKILL) << "the child got the parent-death signal when its thread ended";
}
