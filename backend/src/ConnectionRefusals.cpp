/*
 * Answers refused connections with a fixed 503 and closes them, on one thread that polls them all.
 * refuse() makes the socket nonblocking, queues it and wakes the thread through a pipe; run()
 * moves it into its own list and calls serve() on each socket every turn. A socket goes through
 * two phases there, reading the head and then draining, and its one deadline ends whichever phase
 * it is in.
 */
#include "ConnectionRefusals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// How long a refused client has to send its request's headers, and how long the rest is drained after the
// answer.
constexpr std::chrono::seconds kReadFor { 1 };
constexpr std::chrono::milliseconds kDrainFor { 500 };
constexpr size_t kLongestHead = 16 * 1024;
// Refused connections held at once for their answer; more are closed without one (a flood must not run the
// service out of descriptors).
constexpr size_t kMostHeld = 4096;

// Content-Length is written by hand: the body is 9 + 31 + 1 = 41 bytes, so a changed text needs a
// new number. The sends use sizeof less one to leave out the closing null.
constexpr char kBusy[] = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Type: application/json\r\n"
                         "Content-Length: 41\r\nConnection: close\r\n\r\n"
                         "{\"error\":\"too_many_connections_from_you\"}";
} // namespace

ConnectionRefusals::ConnectionRefusals()
{
    // Without a pipe the thread still works: poll() skips a negative descriptor, and run() never
    // waits longer than about a second.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { run(); });
}

ConnectionRefusals::~ConnectionRefusals()
{
    stop();
    m_thread.join();
    for (const int end : m_wake)
        if (end >= 0)
            ::close(end);
}

void ConnectionRefusals::refuse(int socket, bool headRead)
{
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard guard(m_mutex);
        // m_held may still count sockets closed since the thread's last turn, so the sum never
        // understates what is held. The socket belongs to this class from the call on, hence the
        // close even when it is not queued.
        if (m_stopping || m_incoming.size() + m_held >= kMostHeld) {
            ::close(socket);
            return;
        }
        m_incoming.push_back({ socket, Clock::now() + (headRead ? Clock::duration::zero() : kReadFor), false, {} });
    }
    (void)!::write(m_wake[1], "r", 1);
}

void ConnectionRefusals::stop()
{
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    (void)!::write(m_wake[1], "s", 1);
}

// Called whether or not poll() reported the socket, because a deadline passes without any event;
// the nonblocking socket makes a call with nothing to read return at once.
bool ConnectionRefusals::serve(Refused& refused)
{
    std::array<char, 4096> buffer {};
    for (;;) {
        const ssize_t got = ::recv(refused.socket, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got <= 0) {
            // The client is done sending: it has what it will get.
            if (!refused.answered)
                (void)::send(refused.socket, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL);
            ::close(refused.socket);
            return false;
        }
        if (!refused.answered) {
            refused.head.insert(refused.head.end(), buffer.data(), buffer.data() + got);
            // The whole head is searched each time, since the blank line may be split between two
            // reads.
            const bool whole = std::search(refused.head.begin(), refused.head.end(), "\r\n\r\n", "\r\n\r\n" + 4)
                != refused.head.end();
            if (whole || refused.head.size() >= kLongestHead)
                refused.deadline = Clock::now(); // answered below, at once
        }
    }
    // Reading never extends a deadline: a client that trickles bytes is answered about 1 s after
    // it came and closed about 500 ms later.
    if (Clock::now() < refused.deadline)
        return true;
    if (refused.answered) {
        ::close(refused.socket);
        return false;
    }
    refused.answered = true;
    refused.head = {};
    (void)::send(refused.socket, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL);
    ::shutdown(refused.socket, SHUT_WR);
    // From here the deadline bounds the draining, and what is read is thrown away.
    refused.deadline = Clock::now() + kDrainFor;
    return true;
}

void ConnectionRefusals::run()
{
    std::vector<Refused> held;
    std::vector<pollfd> entries;
    for (;;) {
        {
            std::lock_guard guard(m_mutex);
            if (m_stopping)
                break;
            for (Refused& refused : m_incoming)
                held.push_back(std::move(refused));
            m_incoming.clear();
            m_held = held.size();
        }
        // Waits until the nearest deadline, but a second at most.
        auto soonest = Clock::now() + std::chrono::seconds(1);
        entries.assign(1, pollfd { m_wake[0], POLLIN, 0 });
        for (const Refused& refused : held) {
            entries.push_back({ refused.socket, POLLIN, 0 });
            soonest = std::min(soonest, refused.deadline);
        }
        // Rounded up, so that a deadline less than a millisecond away does not turn into a run of
        // zero waits.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now());
        ::poll(entries.data(), entries.size(), int(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
        std::array<char, 64> drained {};
        // The pipe is nonblocking, so this ends once it is empty; many wakes cost one turn.
        while (::read(m_wake[0], drained.data(), drained.size()) > 0) { }
        std::erase_if(held, [this](Refused& refused) { return !serve(refused); });
    }
    for (const Refused& refused : held)
        ::close(refused.socket);
    // Sockets queued after the last turn are closed here; refuse() closes later ones itself.
    std::lock_guard guard(m_mutex);
    for (const Refused& refused : m_incoming)
        ::close(refused.socket);
    m_incoming.clear();
}
