#include "platform/ChildProcess.h"

#include "platform/DispatchQueue.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
int openOutput(const QString& path)
{
    return openOutputLog(path.isEmpty() ? QStringLiteral("/dev/null") : path, 0644);
}

// In the child, between fork and exec: nothing of the program's (sockets, files opened without
// close-on-exec) reaches the new program. Close-on-exec rather than close, so a pipe that reports a
// failed exec keeps working until then. Async-signal-safe.
void closeInheritedDescriptors()
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    rlimit limit {};
    const int highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? int(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
        : 65536;
    for (int fd = 3; fd < highest; ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Its own process group, so stopping the child stops what it started (a wrapper script's server).
void becomeGroupLeader()
{
    ::setpgid(0, 0);
}

// The group, or the child alone when it never became a group leader.
void signalGroup(pid_t pid, int signal)
{
    if (::kill(-pid, signal) != 0)
        ::kill(pid, signal);
}

bool groupAlive(pid_t pid)
{
    return ::kill(-pid, 0) == 0;
}

// The kernel's parent-death signal follows the thread that forked, not the process: a child forked
// from a short-lived worker would be stopped when that worker ends. Children that die with the
// program are therefore forked on one thread that lives as long as the process.
DispatchQueue& spawnQueue()
{
    static std::mutex mutex;
    static DispatchQueue* queue = nullptr;
    static pid_t owner = 0;
    std::lock_guard lock(mutex);
    // A forked copy of the program has no such thread: it makes its own (the old one is left alone).
    if (!queue || owner != ::getpid()) {
        queue = new DispatchQueue(QStringLiteral("quenvale.spawn"));
        owner = ::getpid();
    }
    return *queue;
}
std::vector<QByteArray> argumentBytes(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> bytes;
    bytes.push_back(QFile::encodeName(program));
    for (const auto& a : arguments)
        bytes.push_back(a.toLocal8Bit());
    return bytes;
}

// This process's environment with the extra variables in place of any of the same name.
std::vector<QByteArray> environmentBytes(const QMap<QString, QString>& extra)
{
    std::vector<QByteArray> bytes;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QString name = QString::fromLocal8Bit(entry.left(entry.indexOf('=')));
        if (!extra.contains(name))
            bytes.push_back(entry);
    }
    for (auto it = extra.begin(); it != extra.end(); ++it)
        bytes.push_back((it.key() + QLatin1Char('=') + it.value()).toLocal8Bit());
    return bytes;
}

// The strings as execve takes them; they point into the strings, which must outlive them.
std::vector<char*> nullTerminated(std::vector<QByteArray>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

QString findOnPath(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

std::unique_ptr<ChildProcess> ChildProcess::spawn(const Options& options, QString* error)
{
    if (!options.dieWithParent)
        return spawnHere(options, error);
    std::unique_ptr<ChildProcess> child;
    spawnQueue().sync([&] { child = spawnHere(options, error); });
    return child;
}

std::unique_ptr<ChildProcess> ChildProcess::spawnHere(const Options& options, QString* error)
{
    const QString program = options.program.contains(QLatin1Char('/')) ? options.program : findOnPath(options.program);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        if (error)
            *error = QStringLiteral("programma non trovato: ") + options.program;
        return nullptr;
    }
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<QByteArray> argStorage = argumentBytes(program, options.arguments);
    const std::vector<char*> argv = nullTerminated(argStorage);
    std::vector<QByteArray> envStorage = environmentBytes(options.extraEnvironment);
    const std::vector<char*> envp = nullTerminated(envStorage);

    const int out = openOutput(options.stdoutPath);
    const int outErrno = errno;
    const int err = openOutput(options.stderrPath);
    const int errErrno = errno;
    if (out < 0 || err < 0) {
        // Never the program's own stdout/stderr in place of the file asked for.
        if (error)
            *error = QStringLiteral("output non apribile: %1 (%2)")
                         .arg(out < 0 ? options.stdoutPath : options.stderrPath,
                             QString::fromLocal8Bit(std::strerror(out < 0 ? outErrno : errErrno)));
        if (out >= 0)
            ::close(out);
        if (err >= 0)
            ::close(err);
        return nullptr;
    }
    const QByteArray workingDirectory = QFile::encodeName(options.workingDirectory);
    const pid_t parent = ::getpid();
    int failurePipe[2];
    if (::pipe2(failurePipe, O_CLOEXEC) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeGroupLeader();
        if (options.dieWithParent) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
        }
        const int devnull = openDescriptorForReading("/dev/null"); // dup2 clears the flag on 0
        ::dup2(devnull, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        closeInheritedDescriptors();
        if (!workingDirectory.isEmpty() && ::chdir(workingDirectory.constData()) != 0) {
            const int code = errno;
            (void)!::write(failurePipe[1], &code, sizeof code);
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        const int code = errno;
        (void)!::write(failurePipe[1], &code, sizeof code);
        ::_exit(127);
    }
    if (pid > 0)
        ::setpgid(pid, pid); // also here, so the group exists before anyone signals it
    ::close(failurePipe[1]);
    ::close(out);
    ::close(err);
    if (pid < 0) {
        ::close(failurePipe[0]);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    int childErrno = 0;
    const ssize_t n = ::read(failurePipe[0], &childErrno, sizeof childErrno);
    ::close(failurePipe[0]);
    if (n == sizeof childErrno) {
        ::waitpid(pid, nullptr, 0);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(childErrno));
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

ChildProcess::~ChildProcess()
{
    terminate();
}

bool ChildProcess::reap(bool block)
{
    if (m_exitCode)
        return true;
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (done == m_pid) {
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    if (done < 0 && errno == ECHILD) {
        m_exitCode = -1;
        return true;
    }
    return false;
}

bool ChildProcess::isRunning()
{
    return !reap(false);
}

std::optional<int> ChildProcess::exitCode()
{
    reap(false);
    return m_exitCode;
}

void ChildProcess::terminate(std::chrono::milliseconds grace)
{
    // The whole group: what the child started must not outlive it (holding its port, say).
    // While any member lives the kernel does not hand the group's number to another process.
    if (reap(false) && !groupAlive(m_pid))
        return;
    signalGroup(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (reap(false) && !groupAlive(m_pid))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    signalGroup(m_pid, SIGKILL);
    reap(true);
}

CommandResult runCommand(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout,
    const QByteArray& standardInput)
{
    CommandResult result;
    QProcess process;
    process.setChildProcessModifier([] {
        becomeGroupLeader();
        closeInheritedDescriptors();
    });
    process.start(program, arguments);
    if (!process.waitForStarted(int(std::min<qint64>(timeout.count(), 5000)))) {
        result.standardError = process.errorString().toUtf8();
        return result;
    }
    result.started = true;
    if (!standardInput.isEmpty())
        process.write(standardInput);
    process.closeWriteChannel();
    if (!process.waitForFinished(int(timeout.count()))) {
        result.timedOut = true;
        signalGroup(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(1000);
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    if (!result.timedOut)
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}
