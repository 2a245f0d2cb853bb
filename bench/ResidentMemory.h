#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A memory figure of /proc/<pid>/status (VmRSS, RssAnon, RssFile …) in KiB, of this process unless a
// pid is given (0 when it cannot be read).
inline qint64 statusKiB(const QByteArray& field, qint64 pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = field + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The resident memory of this process (or of pid) now, in KiB (0 when it cannot be read).
inline qint64 residentKiB(qint64 pid = 0)
{
    return statusKiB("VmRSS", pid);
}
