/*
 * Passes a test's keys and clicks on as signals, but only between start and stop; whatever is sent
 * outside that span is dropped, not queued for the next start.
 */
#pragma once

#include "platform/InputMonitor.h"

// Global key and mouse events as a test sends them.
class FakeInputMonitor final : public InputMonitor {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    bool start() override
    {
        m_running = true;
        return true;
    }
    void stop() override { m_running = false; }
    [[nodiscard]] bool running() const { return m_running; }

    void key(int macKeyCode, quint64 flags = 0, bool isRepeat = false, bool synthetic = false)
    {
        if (m_running)
            Q_EMIT keyDown(macKeyCode, flags, isRepeat, synthetic);
    }
    void click(int button)
    {
        if (m_running)
            Q_EMIT mouseDown(button);
    }

private:
    // Starts false, so a key sent before the first start reaches no listener.
    bool m_running = false;
};
