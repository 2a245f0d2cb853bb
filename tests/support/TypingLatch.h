#pragma once

#include "agent/terminal/WorkerPause.h"

#include <condition_variable>
#include <mutex>

// Holds a typing thread at one point until the case lets it go: the thread arrives and waits there, the case sees
// that it arrived, does what it must while the typing is under way, and releases it. As a router's pause, it holds
// the router's first wait.
class TypingLatch final : public WorkerPause {
public:
    void pause(std::chrono::milliseconds) override { arriveAndWait(); }

    // On the typing thread: notes the arrival and waits for the release.
    void arriveAndWait()
    {
        std::unique_lock lock(m_mutex);
        m_arrived = true;
        m_released.wait(lock, [this] { return m_open; });
    }
    [[nodiscard]] bool arrived()
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_arrived = false;
    bool m_open = false;
};
