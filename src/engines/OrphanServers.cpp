/*
 * Finds engine servers that outlived the run that started them and asks them to end. processTable
 * takes a snapshot of /proc; killOrphanServers then keeps the processes that belong to the user,
 * run a known server program and have an adopting process as parent. The program is recognised
 * either by its resolved file, from serverExecutable, or by the path it was started with, from
 * patterns. The longer overload takes the table, the parent test and the kill action as arguments,
 * so it can run without touching real processes.
 */
#include "engines/OrphanServers.h"

#include "engines/EngineEnvironment.h"
#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

#include <csignal>
#include <unistd.h>

namespace OrphanServers {
namespace {
// An unreadable file and an empty one both give empty bytes; processTable relies on this to skip a
// process that ended after the directory was listed.
QByteArray readProcFile(const QString& path)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    if (!file)
        return {};
    return file->readAll();
}
} // namespace

QList<ProcessInfo> processTable()
{
    QList<ProcessInfo> table;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        // Drops the entries of /proc that are not processes, such as "self" and "meminfo".
        if (!numeric || pid <= 0)
            continue;
        const QString base = QStringLiteral("/proc/") + entry;
        const QByteArray status = readProcFile(base + QStringLiteral("/status"));
        if (status.isEmpty())
            continue; // gone meanwhile
        ProcessInfo info;
        info.pid = pid;
        for (const QByteArray& line : status.split('\n')) {
            if (line.startsWith("PPid:"))
                info.parentPid = line.mid(5).trimmed().toInt();
            else if (line.startsWith("Uid:"))
                info.uid = uid_t(line.mid(4).simplified().split(' ').value(0).toUInt());
            else if (line.startsWith("Name:"))
                info.name = QString::fromUtf8(line.mid(5).trimmed());
        }
        QByteArray cmdline = readProcFile(base + QStringLiteral("/cmdline"));
        // The kernel ends each argument with a NUL, so the last one leaves a trailing NUL that
        // would otherwise become a blank in commandLine.
        while (cmdline.endsWith('\0'))
            cmdline.chop(1);
        // Must run before the NULs are replaced: cutting at the first NUL keeps a program path
        // that contains blanks whole.
        info.executable
            = QString::fromUtf8(cmdline.left(cmdline.indexOf('\0') < 0 ? cmdline.size() : cmdline.indexOf('\0')));
        cmdline.replace('\0', ' ');
        info.commandLine = QString::fromUtf8(cmdline);
        // Empty when the link cannot be resolved, for example once the program's file has been
        // deleted.
        info.realExecutable = QFileInfo(base + QStringLiteral("/exe")).canonicalFilePath();
        table.append(info);
    }
    return table;
}

// serverName goes into the expression unescaped, so it must hold no special characters. The
// checkout pattern needs at least one folder in between: "llama.cpp/build/bin/llama-server"
// matches, "llama.cpp/llama-server" does not.
QStringList patterns(const QString& serverName)
{
    // A developer's own build lives in the server's checkout under the home folder.
    const QString checkout
        = serverName == QStringLiteral("llama-server") ? QStringLiteral("llama.cpp") : QStringLiteral("whisper.cpp");
    return { QRegularExpression::escape(QDir::cleanPath(resourcesDirectory()) + QStringLiteral("/bin/")) + serverName,
        QRegularExpression::escape(checkout) + QStringLiteral("/.*/") + serverName };
}

QString serverExecutable(const EngineEnvironment& environment, const QString& serverName)
{
    QString program = serverName == QStringLiteral("llama-server") ? environment.llamaServerPath()
                                                                   : environment.whisperServerPath();
    if (program.isEmpty())
        return {};
    // A bare name is looked up on PATH as a shell would do; anything with a slash is taken as a
    // path.
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    return program.isEmpty() ? QString() : QFileInfo(program).canonicalFilePath();
}

QList<pid_t> killOrphanServers(const EngineEnvironment& environment, const QList<ProcessInfo>& table,
    const std::function<bool(pid_t)>& isAdopter, uid_t ownUid, const std::function<void(pid_t)>& kill)
{
    QList<pid_t> signalled;
    for (const QString& name : { QStringLiteral("whisper-server"), QStringLiteral("llama-server") }) {
        QList<QRegularExpression> expressions;
        for (const QString& pattern : patterns(name))
            expressions.append(QRegularExpression(QStringLiteral("^(.*/)?") + pattern + QStringLiteral("$"),
                QRegularExpression::UseUnicodePropertiesOption));
        // A server started from PATH (or through a link) is known by the file it runs.
        const QString program = serverExecutable(environment, name);
        const auto matches = [&](const ProcessInfo& process) {
            // The emptiness test is needed because realExecutable can be empty as well, and two
            // empty paths would compare equal and mark an unrelated process as a server.
            if (!program.isEmpty() && process.realExecutable == program)
                return true;
            return std::any_of(expressions.begin(), expressions.end(),
                [&](const QRegularExpression& e) { return e.match(process.executable).hasMatch(); });
        };
        for (const ProcessInfo& process : table) {
            if (process.uid != ownUid || process.pid == ::getpid())
                continue; // never another user's process
            if (!matches(process) || !isAdopter(process.parentPid))
                continue;
            kill(process.pid);
            // The kill callback returns nothing, so a pid is listed because a signal was
            // requested, not because the process ended.
            signalled.append(process.pid);
            qv::log(QStringLiteral("server orfano terminato: %1 pid %2").arg(name).arg(process.pid));
        }
    }
    return signalled;
}

void killOrphanServers(const EngineEnvironment& environment)
{
    const QList<ProcessInfo> table = processTable();
    // Orphans are adopted by init, or by the session's process manager acting as subreaper.
    auto isAdopter = [&table](pid_t parent) {
        // Pid 1 is accepted before the search because it normally belongs to root and would fail
        // the owner test below.
        if (parent == 1)
            return true;
        // The parent is looked up in the same snapshot as the servers. A parent that is not in it
        // counts as no adopter, and the server is left alone.
        for (const auto& process : table)
            if (process.pid == parent)
                return process.name == QStringLiteral("systemd") && process.uid == ::getuid();
        return false;
    };
    killOrphanServers(environment, table, isAdopter, ::getuid(), [](pid_t pid) { ::kill(pid, SIGTERM); });
}

} // namespace OrphanServers
