#pragma once

#include <QString>

#include <mutex>

// One typed reply's cancellation flag, shared between the main thread and the typing thread.
class AgentReplyToken final {
public:
    explicit AgentReplyToken(QString key)
        : m_key(std::move(key))
    {
    }
    AgentReplyToken(const AgentReplyToken&) = delete;
    AgentReplyToken& operator=(const AgentReplyToken&) = delete;

    [[nodiscard]] const QString& key() const { return m_key; }
    void cancel()
    {
        std::lock_guard lock(m_lock);
        m_cancelled = true;
    }
    [[nodiscard]] bool isCancelled() const
    {
        std::lock_guard lock(m_lock);
        return m_cancelled;
    }

private:
    const QString m_key;
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};
