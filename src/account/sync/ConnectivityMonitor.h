#pragma once

#include <QDateTime>

#include <functional>
#include <memory>
#include <mutex>

class Clock;
class DispatchQueue;
class NetworkPathSource;

// Calls one callback when the machine comes online: at most once per offline-to-online change and never
// twice within the debounce. Updates and the callback run on the queue "quenvale.connectivity"; the
// callback must only hand work to other queues.
class ConnectivityMonitor final {
public:
    ConnectivityMonitor(double debounceSeconds, std::unique_ptr<NetworkPathSource> source, Clock& clock);
    ~ConnectivityMonitor();
    ConnectivityMonitor(const ConnectivityMonitor&) = delete;
    ConnectivityMonitor& operator=(const ConnectivityMonitor&) = delete;

    void setOnBecameOnline(std::function<void()> callback);
    // Only the first call has an effect.
    void start();
    // Records a state; true when it counted as coming online (the callback, if set, was called).
    bool update(bool online, const QDateTime& date);
    [[nodiscard]] bool isOnline() const;

private:
    struct Alive;
    double m_debounce;
    std::unique_ptr<NetworkPathSource> m_source;
    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::function<void()> m_onBecameOnline;
    bool m_isOnline = false;
    QDateTime m_lastTrigger; // invalid: the distant past
    bool m_started = false;
    std::shared_ptr<Alive> m_alive;
    std::unique_ptr<DispatchQueue> m_queue;
};
