#pragma once

#include "platform/Log.h"

#include <QFile>
#include <QStringList>

// The log lines written so far that contain the given text.
inline QStringList loggedLinesWith(const QString& text)
{
    qv::flushLog();
    QFile file(qv::logFilePath());
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (line.contains(text))
                lines.append(line);
    return lines;
}
