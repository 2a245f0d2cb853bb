#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>

// A long-running child (the local servers): its output goes to /dev/null or a file, it dies with
// the program (SIGTERM from the kernel when the program ends, whichever thread spawned it), it
// inherits no descriptor but 0-2, and it leads its own process group, which is stopped with it.
class ChildProcess final {
public:
    struct Options {
        QString program; // a path, or a name looked up on PATH
        QStringList arguments;
        QString stdoutPath; // empty: /dev/null
        QString stderrPath; // empty: /dev/null
        QMap<QString, QString> extraEnvironment;
        QString workingDirectory;
        bool dieWithParent = true;
    };

    // nullptr when the program cannot be started (the reason in error).
    static std::unique_ptr<ChildProcess> spawn(const Options& options, QString* error = nullptr);
    ~ChildProcess(); // stops the child
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] bool isRunning();
    // The exit code once the child has ended (128 + signal when killed).
    [[nodiscard]] std::optional<int> exitCode();
    // SIGTERM to the child's process group, up to grace for the group to end, then SIGKILL; always reaps.
    void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
    explicit ChildProcess(pid_t pid)
        : m_pid(pid)
    {
    }
    static std::unique_ptr<ChildProcess> spawnHere(const Options& options, QString* error);
    bool reap(bool block);

    pid_t m_pid;
    std::optional<int> m_exitCode;
};

// A short command run to completion with a deadline (tmux, ps, ffmpeg, ffprobe). It inherits no
// descriptor but 0-2; at the deadline its whole process group is killed.
struct CommandResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    [[nodiscard]] bool succeeded() const { return started && !timedOut && exitCode == 0; }
};
CommandResult runCommand(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout,
                         const QByteArray& standardInput = {});

// The full path of an executable found on PATH, or empty.
QString findOnPath(const QString& name);
