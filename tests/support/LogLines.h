#pragma once

#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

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

// The log written after a point, so a test reads only the lines it caused, whatever ran before it
// (earlier tests, or earlier repeats of itself).
class LogMark final {
public:
    LogMark()
    {
        qv::flushLog();
        m_offset = QFileInfo(qv::logFilePath()).size();
    }
    [[nodiscard]] QString since() const
    {
        qv::flushLog();
        QFile file(qv::logFilePath());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(std::min(m_offset, file.size())))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    // The lines written since the mark that contain text.
    [[nodiscard]] QStringList linesWith(const QString& text) const
    {
        QStringList lines;
        for (const QString& line : since().split(QLatin1Char('\n')))
            if (line.contains(text))
                lines.append(line);
        return lines;
    }

private:
    qint64 m_offset = 0;
};
