#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Connections waiting for their next request, held on one thread (epoll) rather than on a worker each: a
// connection takes a worker only once its request's head (request line and headers) has come whole, so
// clients that connect and trickle their headers, or keep an idle connection open, hold a descriptor and no
// worker. A connection whose head does not come by its deadline, or that its client closes, is let go.
class ConnectionGate final {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t longestHead = 16 * 1024;

    struct Waiting {
        int socket = -1;
        std::string address;
        std::string received; // what came of the next request so far
        Clock::time_point deadline;
        // Kept alive after an answer, with nothing of the next request yet: the first byte of it gives the
        // connection the head's whole deadline.
        bool idle = false;
        size_t requestsLeft = 0;
    };
    // With a connection whose head came whole (or grew past longestHead), on the gate's thread.
    using Ready = std::function<void(Waiting)>;
    // With a connection let go (closed by its client, past its deadline, or the gate stopping); its socket is
    // still open, for the callee to close.
    using Gone = std::function<void(Waiting)>;

    ConnectionGate(std::chrono::seconds headDeadline, Ready ready, Gone gone);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // Holds the connection until its head has come; false when the gate is stopping (the caller keeps it).
    [[nodiscard]] bool hold(Waiting waiting);
    // Lets every held connection go and ends the thread.
    void stop();

    // Whether what came holds a whole head.
    [[nodiscard]] static bool hasWholeHead(const std::string& received);

private:
    void run();

    const std::chrono::seconds m_headDeadline;
    const Ready m_ready;
    const Gone m_gone;
    int m_epoll = -1;
    int m_wake = -1;
    std::mutex m_mutex;
    std::vector<Waiting> m_incoming;
    bool m_stopping = false;
    std::thread m_thread;
};
