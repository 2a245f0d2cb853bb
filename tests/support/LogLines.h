#pragma once

#include "platform/Log.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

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
    // Waits, events pumped and with an upper bound only, for text among the lines written since the mark.
    // Another process writes its log from a thread of its own, so its line can land after the effect
    // the test saw (the typed text, the exited hook): a line of a program is awaited, never read at once.
    [[nodiscard]] bool waitFor(const QString& text) const
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!since().contains(text)) {
            if (elapsed.elapsed() > peerDeadline.count())
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(50);
        }
        return true;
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
