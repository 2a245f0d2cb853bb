#pragma once

#include <QByteArrayList>
#include <QFile>
#include <QString>

#include <sys/types.h>

// The loopback port a server process was told to listen on (its --port argument); 0 when it has none or is gone.
inline quint16 commandLinePortOf(pid_t pid)
{
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!command.open(QIODevice::ReadOnly))
        return 0;
    const QByteArrayList arguments = command.readAll().split('\0');
    const qsizetype at = arguments.indexOf("--port");
    return at >= 0 && at + 1 < arguments.size() ? quint16(arguments[at + 1].toUInt()) : 0;
}
