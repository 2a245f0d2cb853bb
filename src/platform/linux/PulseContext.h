#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

// One connection to the sound server with its own event thread. Every call waits with a deadline:
// a server that does not answer in time makes that call fail, never hang.
class PulseContext final {
public:
    static constexpr std::chrono::milliseconds defaultDeadline { 1500 };

    static std::shared_ptr<PulseContext> connect(const QString& server, QString* error);
    ~PulseContext();
    PulseContext(const PulseContext&) = delete;
    PulseContext& operator=(const PulseContext&) = delete;

    [[nodiscard]] pa_context* context() const { return m_context; }
    [[nodiscard]] pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    [[nodiscard]] bool isConnected() const;

    // Starts an operation under the loop's lock and waits for its end; false on a missed deadline
    // (the operation is cancelled, so its callback never runs after this returns).
    bool run(
        const std::function<pa_operation*(pa_context*)>& start, std::chrono::milliseconds deadline = defaultDeadline);
    // Waits, unlocking the loop between checks, until the condition holds (checked under the lock).
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = defaultDeadline);

    // The loop's lock, for code that touches streams.
    class Lock final {
    public:
        explicit Lock(const PulseContext& c);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

private:
    PulseContext() = default;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
};
