#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

// Time for timed rules (back-offs, debounces, cooldowns), injectable so tests drive it.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
    // Monotonic time since an arbitrary start, for durations of key presses and time-outs.
    [[nodiscard]] virtual std::chrono::milliseconds uptime() const = 0;

    static Clock& system();
};

// Runs work later on the thread that owns it (the main thread for the system scheduler).
class Scheduler {
public:
    using Token = quint64;
    virtual ~Scheduler() = default;
    virtual Token schedule(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    virtual void cancel(Token token) = 0;

    // QTimer-based, on the main thread's event loop.
    static Scheduler& main();
};
