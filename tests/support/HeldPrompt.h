#pragma once

#include <condition_variable>
#include <mutex>

// An unlock prompt that stays open until the test answers it; the calls made meanwhile wait for the answer, as a
// keyring's calls wait for its prompt.
class HeldPrompt {
public:
    void answer()
    {
        std::lock_guard guard(m_mutex);
        m_open = false;
        m_answered.notify_all();
    }
    [[nodiscard]] bool isOpen()
    {
        std::lock_guard guard(m_mutex);
        return m_open;
    }
    void waitForAnswer()
    {
        std::unique_lock lock(m_mutex);
        m_answered.wait(lock, [this] { return !m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_open = true;
};
