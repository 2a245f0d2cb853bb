#include "account/sync/ConnectivityMonitor.h"

#include "account/sync/NetworkPathSource.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"

// What the source's handler holds weakly: updates that arrive after the monitor is gone are ignored.
struct ConnectivityMonitor::Alive {
    ConnectivityMonitor* monitor;
};

ConnectivityMonitor::ConnectivityMonitor(
    double debounceSeconds, std::unique_ptr<NetworkPathSource> source, Clock& clock)
    : m_debounce(debounceSeconds)
    , m_source(std::move(source))
    , m_clock(clock)
    , m_alive(std::make_shared<Alive>(Alive { this }))
    , m_queue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.connectivity")))
{
}

ConnectivityMonitor::~ConnectivityMonitor()
{
    // Updates already queued finish before the state they touch goes away.
    m_alive.reset();
    m_queue.reset();
}

void ConnectivityMonitor::setOnBecameOnline(std::function<void()> callback)
{
    std::lock_guard lock(m_mutex);
    m_onBecameOnline = std::move(callback);
}

void ConnectivityMonitor::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_started)
            return;
        m_started = true;
    }
    std::weak_ptr<Alive> weak = m_alive;
    DispatchQueue* queue = m_queue.get();
    m_source->start([weak, queue](bool satisfied) {
        if (weak.expired())
            return;
        queue->async([weak, satisfied] {
            if (auto alive = weak.lock())
                alive->monitor->update(satisfied, alive->monitor->m_clock.now());
        });
    });
}

bool ConnectivityMonitor::update(bool online, const QDateTime& date)
{
    std::function<void()> callback;
    {
        std::lock_guard lock(m_mutex);
        const bool wasOnline = m_isOnline;
        m_isOnline = online;
        if (!online || wasOnline)
            return false;
        if (m_lastTrigger.isValid() && double(m_lastTrigger.msecsTo(date)) / 1000.0 < m_debounce)
            return false;
        m_lastTrigger = date;
        callback = m_onBecameOnline;
    }
    if (callback)
        callback();
    return true;
}

bool ConnectivityMonitor::isOnline() const
{
    std::lock_guard lock(m_mutex);
    return m_isOnline;
}
