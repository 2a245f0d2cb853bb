/*
 * Keeps one snapshot and a change count behind a single mutex, so callers on different threads see
 * both move together. Writes replace the whole contents and raise the count by one, whoever makes
 * them; reads leave it alone. A caller that keeps the number setText returned can compare it with
 * changeCount later to learn whether anything was written since.
 */
#pragma once

#include "platform/Clipboard.h"

#include <mutex>

// An in-memory clipboard whose change count moves like the real one's.
class FakeClipboard final : public Clipboard {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::optional<Snapshot> snapshot() override
    {
        std::lock_guard lock(m_mutex);
        return m_contents;
    }
    std::optional<QString> text() override
    {
        std::lock_guard lock(m_mutex);
        // The type must match exactly: a snapshot holding just an image, or plain "text/plain",
        // gives nullopt.
        for (const auto& [type, data] : m_contents.items)
            if (type == QStringLiteral("text/plain;charset=utf-8"))
                return QString::fromUtf8(data);
        return std::nullopt;
    }
    std::optional<quint64> setText(const QString& text) override
    {
        std::lock_guard lock(m_mutex);
        m_contents.items = { { QStringLiteral("text/plain;charset=utf-8"), text.toUtf8() } };
        return ++m_changeCount;
    }
    bool restore(const Snapshot& snapshot) override
    {
        std::lock_guard lock(m_mutex);
        m_contents = snapshot;
        // Putting contents back is a change too: if setText returned 1, the count is 2 after the
        // restore.
        ++m_changeCount;
        ++restores;
        return true;
    }
    quint64 changeCount() const override
    {
        std::lock_guard lock(m_mutex);
        return m_changeCount;
    }
    // Another application copies something.
    void userCopies(const Snapshot& snapshot)
    {
        std::lock_guard lock(m_mutex);
        m_contents = snapshot;
        ++m_changeCount;
    }
    int restores = 0;

private:
    mutable std::mutex m_mutex;
    Snapshot m_contents;
    quint64 m_changeCount = 0;
};
