#include "account/sync/ConnectivityMonitor.h"

#include "account/sync/NetworkPathSource.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"

// What the source's handler holds: the monitor while it lives. The source reports from its own thread, so the
// check and the hand-over to the monitor's queue happen under one lock, which the destructor takes to clear it;
// a report can then never reach a queue being destroyed.
struct ConnectivityMonitor::Alive {
    std::mutex mutex;
    ConnectivityMonitor* monitor = nullptr;

    static void report(const std::shared_ptr<Alive>& alive, bool satisfied)
    {
        std::lock_guard lock(alive->mutex);
        if (!alive->monitor)
            return;
        alive->monitor->m_queue->async([alive, satisfied] {
            // The destructor drains the queue after clearing the monitor: a block that finds it here runs before
            // the monitor goes.
            ConnectivityMonitor* current = nullptr;
            {
                std::lock_guard lock(alive->mutex);
                current = alive->monitor;
            }
            if (current)
                current->update(satisfied, current->m_clock.now());
        });
    }
};

ConnectivityMonitor::ConnectivityMonitor(
    double debounceSeconds, std::unique_ptr<NetworkPathSource> source, Clock& clock)
    : m_debounce(debounceSeconds)
    , m_source(std::move(source))
    , m_clock(clock)
    , m_alive(std::make_shared<Alive>())
    , m_queue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.connectivity")))
{
    m_alive->monitor = this;
}

ConnectivityMonitor::~ConnectivityMonitor()
{
    // No report reaches the queue from now on; updates already queued finish (or find the monitor gone) before
    // the state they touch goes away. The source, destroyed last, may still report: it finds no monitor.
    {
        std::lock_guard lock(m_alive->mutex);
        m_alive->monitor = nullptr;
    }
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
    m_source->start([alive = m_alive](bool satisfied) { Alive::report(alive, satisfied); });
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
