#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The HTTP server's workers. Each connection holds one worker for as long as it stays open, so a fixed
// handful of workers is taken by as many slow clients; here a new worker starts whenever none is idle,
// up to a ceiling far above any real load. What is costly per request (the password hash) is bounded on
// its own (PasswordHash), not by the number of connections.
class ConnectionWorkers final : public httplib::TaskQueue {
public:
    explicit ConnectionWorkers(size_t ceiling);
    ~ConnectionWorkers() override;
    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

private:
    void run();

    const size_t m_ceiling;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    bool m_stopping = false;
};
