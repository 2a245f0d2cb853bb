#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The HTTP server's workers. Each connection holds one worker for as long as it stays open, so a fixed
// handful of workers is taken by as many slow clients; here a new worker starts whenever none is idle,
// up to a ceiling far above any real load. The queue in front of them is bounded too: a job it has no room
// for is refused, and its connection is answered by the caller without a worker. What is costly per request
// (the password hash) is bounded on its own (PasswordHash), not by the number of connections.
class ConnectionWorkers final {
public:
    ConnectionWorkers(size_t ceiling, size_t longestQueue);
    ~ConnectionWorkers();
    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

    // False (the job is not taken) when the queue is full or the workers are ending.
    [[nodiscard]] bool enqueue(std::function<void()> job);
    // Runs the jobs already queued, then ends every worker.
    void shutdown();

private:
    void run();

    const size_t m_ceiling;
    const size_t m_longestQueue;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    bool m_stopping = false;
};
