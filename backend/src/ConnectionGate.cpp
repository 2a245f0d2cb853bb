/*
 * Gathers the bytes of waiting connections on one epoll thread until a head is whole, the size
 * limit is reached, the client closes or the deadline passes. hold() only queues a connection
 * under the mutex and wakes the thread through an eventfd; run() moves it into a map of its own
 * that needs no lock. Every connection hold() accepts leaves through one of the two callbacks.
 * Both run on the gate's thread, so a slow callback delays all the other connections.
 */
#include "ConnectionGate.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>

namespace {
// How often the held connections are looked over for a missed deadline: a deadline is kept to within this.
constexpr std::chrono::milliseconds kSweepEvery { 100 };
} // namespace

ConnectionGate::ConnectionGate(std::chrono::seconds headDeadline, Ready ready, Gone gone)
    : m_headDeadline(headDeadline)
    , m_ready(std::move(ready))
    , m_gone(std::move(gone))
    , m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    epoll_event wake {};
    wake.events = EPOLLIN;
    wake.data.fd = m_wake;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake);
    // Started last, because run() uses both descriptors at once.
    m_thread = std::thread([this] { run(); });
}

ConnectionGate::~ConnectionGate()
{
    stop();
    // The thread must have ended before its descriptors are closed below.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_wake);
    ::close(m_epoll);
}

bool ConnectionGate::hasWholeHead(const std::string& received)
{
    // Bare line feeds are accepted as line ends too.
    return received.find("\r\n\r\n") != std::string::npos || received.find("\n\n") != std::string::npos;
}

bool ConnectionGate::hold(Waiting waiting)
{
    {
        std::lock_guard guard(m_mutex);
        // Checked under the same lock as the push: run() empties m_incoming a last time after
        // m_stopping is set, so nothing accepted here is left behind.
        if (m_stopping)
            return false;
        m_incoming.push_back(std::move(waiting));
    }
    const uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
    return true;
}

void ConnectionGate::stop()
{
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    const uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
}

void ConnectionGate::run()
{
    std::map<int, Waiting> held;
    std::array<epoll_event, 256> events {};
    std::array<char, 4096> buffer {};
    auto nextSweep = Clock::now();
    // Takes the connection out of epoll and the map before the callback, which may close the
    // socket and so free its number for a new connection. The iterator is invalid afterwards.
    const auto letGo = [this, &held](std::map<int, Waiting>::iterator entry, bool ready) {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry->first, nullptr);
        Waiting waiting = std::move(entry->second);
        held.erase(entry);
        (ready ? m_ready : m_gone)(std::move(waiting));
    };
    for (;;) {
        std::vector<Waiting> incoming;
        {
            std::lock_guard guard(m_mutex);
            if (m_stopping)
                break;
            // Swapped out so that the callbacks run without the mutex; one that calls hold() would
            // otherwise deadlock.
            incoming.swap(m_incoming);
        }
        for (Waiting& waiting : incoming) {
            const int socket = waiting.socket;
            // Bytes of the next request that came with the last one may make a whole head already.
            if (hasWholeHead(waiting.received) || waiting.received.size() >= longestHead) {
                m_ready(std::move(waiting));
                continue;
            }
            epoll_event entry {};
            // Level-triggered, so bytes that arrived before the socket was added are still
            // reported by the next wait.
            entry.events = EPOLLIN | EPOLLRDHUP;
            entry.data.fd = socket;
            if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &entry) != 0) {
                m_gone(std::move(waiting));
                continue;
            }
            held[socket] = std::move(waiting);
        }
        // Rounded up: with 0.4 ms left, a wait cut to 0 would spin until the sweep is due.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextSweep - Clock::now());
        const int count = ::epoll_wait(m_epoll, events.data(), int(events.size()),
            int(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, kSweepEvery.count())));
        for (int i = 0; i < count; ++i) {
            if (events[size_t(i)].data.fd == m_wake) {
                // Reading resets the eventfd's counter; left unread, it would end every later wait
                // at once.
                uint64_t drained = 0;
                (void)!::read(m_wake, &drained, sizeof drained);
                continue;
            }
            const auto entry = held.find(events[size_t(i)].data.fd);
            if (entry == held.end())
                continue;
            Waiting& waiting = entry->second;
            bool closed = false;
            for (;;) {
                const ssize_t got = ::recv(waiting.socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                if (got <= 0) {
                    closed = true;
                    break;
                }
                // Only the first byte moves the deadline. Later ones leave it alone, so trickling
                // a head buys no more time.
                if (waiting.idle) {
                    waiting.idle = false;
                    waiting.deadline = Clock::now() + m_headDeadline;
                }
                waiting.received.append(buffer.data(), size_t(got));
                // Bounds what a fast sender can pile up: at most 16383 bytes held plus one read of
                // 4096, or 20479.
                if (waiting.received.size() >= longestHead)
                    break;
            }
            // A client that sent its whole request and then closed its side still reads the answer.
            if (hasWholeHead(waiting.received) || waiting.received.size() >= longestHead)
                letGo(entry, true);
            else if (closed)
                letGo(entry, false);
        }
        const auto now = Clock::now();
        if (now < nextSweep)
            continue;
        nextSweep = now + kSweepEvery;
        for (auto entry = held.begin(); entry != held.end();) {
            // Taken first, since letGo() erases the entry.
            const auto next = std::next(entry);
            if (entry->second.deadline <= now)
                letGo(entry, false);
            entry = next;
        }
    }
    for (auto entry = held.begin(); entry != held.end(); entry = held.begin())
        letGo(entry, false);
    std::vector<Waiting> incoming;
    {
        std::lock_guard guard(m_mutex);
        incoming.swap(m_incoming);
    }
    for (Waiting& waiting : incoming)
        m_gone(std::move(waiting));
}
