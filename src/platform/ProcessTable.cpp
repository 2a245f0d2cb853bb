/*
 * Answers questions about processes by parsing text from /proc on each call, with nothing cached.
 * Start time, parent and terminal all come from the same split stat line, and the start time also
 * needs the boot time and the tick rate. A process can vanish at any moment, so unreadable or
 * short data becomes an empty optional, or a skipped entry when listing a terminal.
 */
#include "platform/ProcessTable.h"
#include "platform/FileOpening.h"

#include <QByteArray>
#include <QFile>
#include <QDir>
#include <QList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// The fields after the command name of /proc/<pid>/stat, from field 3 (state) on. The command
// name may hold spaces and parentheses, so it is skipped up to the last ")".
std::optional<QList<QByteArray>> statFields(qint32 pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::unique_ptr<QFile> file = openFileForReading(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file)
        return std::nullopt;
    const QByteArray stat = file->readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // simplified() drops the leading space and the final newline, so no empty field shifts the
    // indexes: "7 (a) b) S 1 7" gives "S", "1", "7".
    return stat.mid(close + 1).simplified().split(' ');
}

std::optional<double> bootTime()
{
    const std::unique_ptr<QFile> file = openFileForReading(QStringLiteral("/proc/stat"));
    if (!file)
        return std::nullopt;
    const QList<QByteArray> lines = file->readAll().split('\n');
    for (const QByteArray& line : lines)
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 value = line.mid(6).trimmed().toLongLong(&ok);
            if (ok)
                return double(value);
        }
    return std::nullopt;
}

} // namespace

namespace ProcessTable {

std::optional<quint64> startTicks(qint32 pid)
{
    const auto fields = statFields(pid);
    // starttime is field 22 of the stat line: index 19 counting from field 3.
    if (!fields || fields->size() < 20)
        return std::nullopt;
    bool ok = false;
    const quint64 ticks = fields->at(19).toULongLong(&ok);
    return ok ? std::optional<quint64>(ticks) : std::nullopt;
}

std::optional<double> processStartTime(qint32 pid)
{
    const auto ticks = startTicks(pid);
    const auto boot = bootTime();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!ticks || !boot || ticksPerSecond <= 0)
        return std::nullopt;
    // With a boot time of 1700000000, 250 ticks at 100 per second give 1700000002.5.
    return *boot + double(*ticks) / double(ticksPerSecond);
}

std::optional<qint32> parentPID(qint32 pid)
{
    const auto fields = statFields(pid);
    if (!fields || fields->size() < 2)
        return std::nullopt;
    bool ok = false;
    // Index 1 is field 4, the parent id; the first process has parent 0 and so answers none.
    const int parent = fields->at(1).toInt(&ok);
    if (!ok || parent <= 0)
        return std::nullopt;
    return parent;
}

bool processExists(qint32 pid)
{
    // kill() takes 0 and negative ids as process groups, so they must not reach it.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only checks the target; EPERM means that the process exists
    // but may not be signalled by this user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace ProcessTable

std::optional<QStringList> ProcessTable::commandLinesOnTerminal(const QString& ttyPath)
{
    struct stat device { };
    if (::stat(QFile::encodeName(ttyPath).constData(), &device) != 0 || !S_ISCHR(device.st_mode))
        return std::nullopt;
    // tty_nr of the stat line packs the device as minor bits 0-7 and 20-31, major bits 8-15.
    const unsigned major = ::major(device.st_rdev);
    const unsigned minor = ::minor(device.st_rdev);
    // Major 136 with minor 3 gives 34819; with minor 300 the low byte 44 stays in place and the
    // remaining 256 moves up 12 bits, giving 1083436.
    const qint64 wanted = qint64((minor & 0xff) | (major << 8) | ((minor & ~0xffu) << 12));
    // Stays empty, which differs from none, when the device is valid but no process uses it.
    QStringList lines;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        // /proc also holds folders that are not processes, such as "sys"; only numeric names are
        // kept.
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        const auto fields = statFields(pid);
        // tty_nr is field 7: index 4 counting from field 3.
        if (!fields || fields->size() < 5 || fields->at(4).toLongLong() != wanted)
            continue;
        const std::unique_ptr<QFile> cmdline = openFileForReading(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline)
            continue;
        // Each argument ends in a NUL, so the last one is cut before the others become spaces:
        // "ls\0-l\0" gives "ls -l". Kernel threads and zombies have an empty command line and are
        // left out.
        QByteArray arguments = cmdline->readAll();
        if (arguments.endsWith('\0'))
            arguments.chop(1);
        if (arguments.isEmpty())
            continue;
        arguments.replace('\0', ' ');
        lines << QString::fromUtf8(arguments);
    }
    return lines;
}
