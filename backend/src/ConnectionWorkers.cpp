/*
 * Runs queued jobs in order on threads started on demand. enqueue() and run() share the queue
 * under one mutex, which is released while a job runs. A thread, once started, ends only through
 * shutdown().
 */
#include "ConnectionWorkers.h"

ConnectionWorkers::ConnectionWorkers(size_t ceiling, size_t longestQueue)
    : m_ceiling(ceiling)
    , m_longestQueue(longestQueue)
{
}

ConnectionWorkers::~ConnectionWorkers()
{
    shutdown();
}

bool ConnectionWorkers::enqueue(std::function<void()> job)
{
    {
        std::lock_guard guard(m_mutex);
        if (m_stopping || m_jobs.size() >= m_longestQueue)
            return false;
        m_jobs.push_back(std::move(job));
        // A notified worker counts as idle until it wakes, so the idle are compared with all
        // queued jobs: 1 idle and 2 queued start another.
        if (m_idle < m_jobs.size() && m_threads.size() < m_ceiling)
            m_threads.emplace_back([this] { run(); });
    }
    m_wake.notify_one();
    return true;
}

void ConnectionWorkers::shutdown()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
        // Joined outside the mutex, which the workers need to finish.
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void ConnectionWorkers::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
        --m_idle;
        // Stopping alone does not end a worker while jobs remain.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}
