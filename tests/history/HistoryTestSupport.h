#pragma once

#include "history/TranscriptionRecord.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "support/LogLines.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>

// Counts posts of one notification; main-thread posts arrive when the test runs the event loop.
// Posts that were already queued when it was made (by an earlier test) are delivered first, uncounted.
class NotificationCounter final {
public:
    explicit NotificationCounter(const QString& name)
        : m_id((QCoreApplication::processEvents(),
            NotificationCenter::shared().observe(
                name, nullptr, [this](const NotificationCenter::Payload&) { ++m_count; },
                NotificationCenter::Delivery::poster)))
    {
    }
    ~NotificationCounter() { NotificationCenter::shared().remove(m_id); }
    int take()
    {
        QCoreApplication::processEvents();
        const int n = m_count;
        m_count = 0;
        return n;
    }

private:
    NotificationCenter::ObserverId m_id;
    std::atomic<int> m_count { 0 };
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
