#pragma once

#include "history/TranscriptionRecord.h"
#include "platform/Log.h"
#include "support/LogLines.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <atomic>

// Counts one signal of one object, heard on the emitting thread; what the object emits on the main thread arrives
// when the test runs the event loop.
class SignalCounter final {
public:
    template <typename Sender, typename Signal> SignalCounter(const Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this] { ++m_count; }, Qt::DirectConnection);
    }
    int take()
    {
        QCoreApplication::processEvents();
        const int n = m_count;
        m_count = 0;
        return n;
    }

private:
    std::atomic<int> m_count { 0 };
    QObject m_context; // last: its end disconnects before the count goes
};

// The log lines written so far that contain the given text.
inline QStringList logLinesWith(const QString& text)
{
    return loggedLinesWith(text);
}

inline TranscriptionRecord recordAt(const QDateTime& time, const QString& finalText = QStringLiteral("ciao mondo"),
    const QString& raw = QStringLiteral("ciao mondo"))
{
    return TranscriptionRecord::make(time, raw, finalText);
}
