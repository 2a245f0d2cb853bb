#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

class EngineEnvironment;

// Stops engine servers left behind by a crashed run: a whisper-server or llama-server of this
// program, owned by this user, whose parent is gone (it was adopted by the init process or by the
// session's process manager). A server with a live parent is left alone.
namespace OrphanServers {
struct ProcessInfo {
    pid_t pid = 0;
    pid_t parentPid = -1;
    uid_t uid = 0;
    QString commandLine; // arguments joined by blanks
    QString name;        // the kernel's short command name
    QString executable;  // the first argument: the program as it was started
    QString realExecutable; // the running program's file, links resolved (/proc/<pid>/exe)
};

// The running processes as /proc shows them.
QList<ProcessInfo> processTable();
// The command-line patterns of a server name: the installed resources' bin/ and a developer checkout.
QStringList patterns(const QString& serverName);
// The real path of the program this program would start for a server name now (found on PATH too,
// links resolved); empty when there is none.
QString serverExecutable(const EngineEnvironment& environment, const QString& serverName);

// Sends SIGTERM (through kill) to every orphan whose program path matches a pattern, or whose program
// is the one this program would start, and logs it; answers the pids it signalled. Only the program is
// matched: a shell or an editor whose arguments merely mention a server's path is never a server.
QList<pid_t> killOrphanServers(const EngineEnvironment& environment, const QList<ProcessInfo>& table,
    const std::function<bool(pid_t)>& isAdopter, uid_t ownUid, const std::function<void(pid_t)>& kill);
// Production form: this machine's processes, the current user, SIGTERM.
void killOrphanServers(const EngineEnvironment& environment);
} // namespace OrphanServers
