#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Connections the server will not serve (their address holds its share, the server is full), answered 503
// on a thread of their own rather than on a worker: many such connections at once must not take the
// workers the served ones need. Each is read until its request's headers have arrived (or a second has
// passed) before the answer goes out, and drained a moment after it: a client still sending when the
// connection is closed on it gets a reset instead of the answer.
class ConnectionRefusals final {
public:
    ConnectionRefusals();
    ~ConnectionRefusals();
    ConnectionRefusals(const ConnectionRefusals&) = delete;
    ConnectionRefusals& operator=(const ConnectionRefusals&) = delete;

    // Takes the socket over: it is answered and closed here; at once when its request's head was read already.
    void refuse(int socket, bool headRead = false);
    // Closes every socket still held, at once.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Refused {
        int socket = -1;
        Clock::time_point deadline;
        bool answered = false;
        std::vector<char> head; // what came of the request so far, until its blank line
    };
    void run();
    // Reads what the socket has; false once the socket is done with (and closed).
    bool serve(Refused& refused);

    std::mutex m_mutex;
    std::vector<Refused> m_incoming;
    size_t m_held = 0; // held by the thread, as it last said
    int m_wake[2] = { -1, -1 };
    bool m_stopping = false;
    std::thread m_thread;
};
