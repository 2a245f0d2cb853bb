#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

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
    // Runs an operation that reports through a success callback (the callback and its userdata are given to
    // start); true only when it ended in time and the server reported success.
    using SuccessCallback = void (*)(pa_context*, int, void*);
    bool runForSuccess(const std::function<pa_operation*(pa_context*, SuccessCallback, void*)>& start);
    // The server's default source and sink; nullopt when the server does not answer in time or names none.
    std::optional<QString> defaultSourceName() { return defaultName(false); }
    std::optional<QString> defaultSinkName() { return defaultName(true); }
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
    std::optional<QString> defaultName(bool sink);
    // An operation's state callback, in the loop's thread: wakes the waits.
    static void noteChange(pa_operation* operation, void* self);
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    std::mutex m_changeLock;
    std::condition_variable m_changed;
    quint64 m_changes = 0; // under m_changeLock
};
