/*
 * Runs the HTTP library's request handling behind an accept loop of its own, so that a connection
 * waiting for a request head holds no worker. An accepted socket is admitted, waits at the gate
 * until it is passed on, then takes a work place and is queued for a worker, which answers its
 * requests and returns it to the gate or closes it. The mutex guards the admission counts and the
 * set of open sockets. Whoever ends a connection must take it out of both, and a work place taken
 * must be given back, or the limits fill up with connections that are gone.
 */
#include "BackendHttpServer.h"

#include "ConnectionGate.h"
#include "ConnectionWorkers.h"
#include "CurrentConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// The part of a connection that code running inside a request can reach. It lives on the stack of
// serveRequests, which clears t_current before it goes.
struct Connection {
    int socket = -1;
    bool closeAfterAnswer = false;
};
// Null on a thread that is not answering a request, so the CurrentConnection functions test it
// first.
thread_local Connection* t_current = nullptr;

// Waits up to the time-out (and never past the deadline) for the socket to be ready; false when it is not.
bool waitFor(int socket, short events, std::chrono::milliseconds timeout, Clock::time_point deadline)
{
    const auto now = Clock::now();
    if (now >= deadline)
        return false;
    // The wait is the shorter of the two limits: with a time-out of 5 s and 2 s left to the
    // deadline, poll gets 2000 ms. The cast rounds down, so less than a millisecond left becomes
    // 0, a single look without waiting.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    pollfd entry { socket, events, 0 };
    int ready = 0;
    do
        ready = ::poll(&entry, 1, int(std::max<std::chrono::milliseconds::rep>(0, std::min(timeout, left).count())));
    while (ready < 0 && errno == EINTR);
    // poll reports hang-ups and errors as ready too, so true means the next call on the socket has
    // something to tell, not that it will succeed.
    return ready > 0;
}

std::string addressText(const sockaddr_storage& address)
{
    // Zero-filled, so an address of another family comes out as an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    return text;
}

int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

// A connection's socket as the library reads and writes it, with the request's deadline on every read.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int socket, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
        : m_socket(socket)
        , m_readTimeout(readTimeout)
        , m_writeTimeout(writeTimeout)
    {
    }
    // Bounds reads only; writes have just their time-out. serveRequests sets it twice per request,
    // first for the head and then for the body.
    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    // What came of the connection before it reached this stream (read by the gate), served first.
    void prefill(std::string received)
    {
        m_prefix = std::move(received);
        m_prefixOffset = 0;
    }
    // What was read from the connection and not yet taken: the start of the next request.
    [[nodiscard]] std::string leftover() const
    {
        // The prefix goes first because read does not touch the socket until the prefix is used
        // up, so whatever the buffer holds arrived later.
        return m_prefix.substr(m_prefixOffset) + std::string(m_buffer.data() + m_offset, m_filled - m_offset);
    }

    bool is_readable() const override
    {
        // Bytes already taken from the socket are invisible to poll; without the first two tests a
        // request that came along with the previous one would seem not to have arrived.
        return m_prefixOffset < m_prefix.size() || m_offset < m_filled
            || waitFor(m_socket, POLLIN, m_readTimeout, m_deadline);
    }
    bool is_writable() const override { return waitFor(m_socket, POLLOUT, m_writeTimeout, Clock::time_point::max()); }
    ssize_t read(char* data, size_t size) override
    {
        // Sources are used in order of arrival: prefix, buffer, socket. One call draws on one
        // source only and may return less than was asked for.
        if (m_prefixOffset < m_prefix.size()) {
            const size_t taken = std::min(size, m_prefix.size() - m_prefixOffset);
            std::memcpy(data, m_prefix.data() + m_prefixOffset, taken);
            m_prefixOffset += taken;
            return ssize_t(taken);
        }
        if (m_offset < m_filled) {
            const size_t taken = std::min(size, m_filled - m_offset);
            std::memcpy(data, m_buffer.data() + m_offset, taken);
            m_offset += taken;
            return ssize_t(taken);
        }
        if (!waitFor(m_socket, POLLIN, m_readTimeout, m_deadline))
            return -1;
        // Small reads (the header lines) are served from one larger receive.
        if (size >= m_buffer.size())
            return receive(data, size);
        // Reached only when m_offset equals m_filled, so overwriting the buffer loses nothing.
        const ssize_t got = receive(m_buffer.data(), m_buffer.size());
        if (got <= 0)
            return got;
        const size_t taken = std::min(size, size_t(got));
        std::memcpy(data, m_buffer.data(), taken);
        // If 100 bytes were asked for and 1500 came, 100 are returned and the offsets become 100
        // and 1500, leaving 1400 for later reads.
        m_offset = taken;
        m_filled = size_t(got);
        return ssize_t(taken);
    }
    ssize_t write(const char* data, size_t size) override
    {
        if (!is_writable())
            return -1;
        // send may take fewer bytes than given, so the count goes back to the caller. MSG_NOSIGNAL
        // makes a closed connection an error here instead of a SIGPIPE, which by default ends the
        // process.
        ssize_t sent = 0;
        do
            sent = ::send(m_socket, data, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { endOf(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { endOf(::getsockname, ip, port); }
    socket_t socket() const override { return m_socket; }

private:
    // One end of the connection, as getpeername or getsockname tells it.
    void endOf(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
    {
        sockaddr_storage address {};
        socklen_t size = sizeof address;
        // On failure ip and port keep what the caller put in them.
        if (query(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            ip = addressText(address);
            port = portOf(address);
        }
    }

    ssize_t receive(char* data, size_t size)
    {
        ssize_t got = 0;
        do
            got = ::recv(m_socket, data, size, 0);
        while (got < 0 && errno == EINTR);
        return got;
    }

    int m_socket;
    std::chrono::milliseconds m_readTimeout;
    std::chrono::milliseconds m_writeTimeout;
    Clock::time_point m_deadline = Clock::time_point::max();
    std::string m_prefix;
    size_t m_prefixOffset = 0;
    std::array<char, 4096> m_buffer {};
    // The unread bytes of m_buffer are those from m_offset up to m_filled; equal offsets mean it
    // is empty.
    size_t m_offset = 0;
    size_t m_filled = 0;
};

// After an answer that refused the body: the answer is sent, the rest of the body is dropped unread
// (a moment's worth, so the close does not reset the answer away) and the connection closed.
void closeRefused(int socket)
{
    ::shutdown(socket, SHUT_WR);
    std::array<char, 16384> discard {};
    // Dropping ends after half a second in all, after 100 ms of silence or after 4 MiB, whichever
    // comes first, so a client that keeps sending cannot hold the worker for long.
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    size_t dropped = 0;
    while (dropped < 4 * 1024 * 1024 && waitFor(socket, POLLIN, std::chrono::milliseconds(100), deadline)) {
        // MSG_DONTWAIT keeps a false report of readiness from blocking past the deadline.
        const ssize_t got = ::recv(socket, discard.data(), discard.size(), MSG_DONTWAIT);
        if (got <= 0)
            break;
        dropped += size_t(got);
    }
}

} // namespace

// Only leaves a mark, which serveRequests reads once the answer is written; outside a request it
// does nothing.
void CurrentConnection::closeAfterAnswer()
{
    if (t_current)
        t_current->closeAfterAnswer = true;
}

bool CurrentConnection::clientGone()
{
    if (!t_current)
        return false;
    // The zero time-out makes this a look, not a wait. POLLRDHUP shows that the client has shut
    // its sending side even while unread body bytes are queued before the end, so a client that
    // closed only that half counts as gone too.
    pollfd entry { t_current->socket, POLLRDHUP, 0 };
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

BackendHttpServer::BackendHttpServer()
    : m_admission({ connections, connectionsPerAddress, workers, reserve, usersReserve })
{
}

BackendHttpServer::~BackendHttpServer() = default;

void BackendHttpServer::setTrustedProxy(const std::string& address)
{
    std::lock_guard guard(m_mutex);
    m_admission.setTrustedProxy(address);
}

// Stored without the mutex, so it has to be set before serve runs. Without a check nobody counts
// as signed in.
void BackendHttpServer::setSignedInCheck(std::function<bool(const std::string& token)> check)
{
    m_signedIn = std::move(check);
}

void BackendHttpServer::serve()
{
    ConnectionWorkers pool { size_t(workers), size_t(longestQueue) };
    m_pool = &pool;
    ConnectionGate gate(
        headersDeadline, [this](ConnectionGate::Waiting waiting) { startRequest(std::move(waiting)); },
        [this](ConnectionGate::Waiting waiting) { close(waiting.socket, waiting.address); });
    m_gate = &gate;
    const socket_t listening = svr_sock_;
    while (!m_stopping && listening != INVALID_SOCKET) {
        // The wait is cut into 250 ms pieces so that m_stopping is looked at again even when
        // nobody connects.
        pollfd entry { listening, POLLIN, 0 };
        if (::poll(&entry, 1, 250) <= 0)
            continue;
        sockaddr_storage peer {};
        socklen_t size = sizeof peer;
        const int sock = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        if (sock < 0) {
            // Out of descriptors: the kernel's queue holds the next ones until some close.
            if (errno == EMFILE || errno == ENFILE)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // An answer goes out as soon as it is written: with Nagle's delay each request on a kept-alive
        // connection waited for the client's delayed acknowledgement.
        const int on = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const std::string address = addressText(peer);
        // A refused socket was neither counted nor put in m_open, so it must not go through close,
        // which would give back a place it never had.
        if (!enter(sock, address)) {
            m_refusals.refuse(sock);
            continue;
        }
        // From here the connection is counted, so when the gate does not take it, close has to
        // undo that.
        if (!gate.hold({ sock, address, {}, Clock::now() + headersDeadline, false, keep_alive_max_count_ }))
            close(sock, address);
    }
    // The gate is stopped first so that it feeds no more requests to a pool that is shutting down.
    // The pointers are cleared only afterwards, and both objects live until serve returns, so a
    // worker finishing meanwhile still finds a gate to call.
    gate.stop();
    pool.shutdown();
    {
        std::lock_guard guard(m_mutex);
        m_gate = nullptr;
        m_pool = nullptr;
    }
    // exchange takes the descriptor out in one step, so it cannot be closed a second time by
    // someone who takes it the same way.
    if (socket_t bound = svr_sock_.exchange(INVALID_SOCKET); bound != INVALID_SOCKET)
        ::close(bound);
}

void BackendHttpServer::stopListening()
{
    // The flag comes first because the shutdown wakes the poll in serve, which must then find it
    // set. The descriptor is left open, as serve may still be using it and closes it on its way
    // out.
    m_stopping = true;
    const socket_t listening = svr_sock_;
    if (listening != INVALID_SOCKET)
        ::shutdown(listening, SHUT_RDWR);
}

void BackendHttpServer::stopAndCut()
{
    stopListening();
    m_refusals.stop();
    std::lock_guard guard(m_mutex);
    // Set under the lock that enter takes as well: a connection arriving now is either already in
    // m_open and cut below, or turned away by enter. The sockets are shut down, not closed,
    // because their threads still use them.
    m_cut = true;
    for (const socket_t socket : m_open)
        ::shutdown(socket, SHUT_RDWR);
}

bool BackendHttpServer::enter(socket_t sock, const std::string& address)
{
    std::lock_guard guard(m_mutex);
    if (m_cut || m_admission.enter(address) != ConnectionAdmission::Verdict::taken)
        return false;
    m_open.insert(sock);
    return true;
}

void BackendHttpServer::close(socket_t sock, const std::string& address)
{
    {
        std::lock_guard guard(m_mutex);
        // Must come before the descriptor is closed: the kernel may then give the same number to a
        // new connection, and a late erase would remove that one from the set.
        m_open.erase(sock);
        m_admission.leave(address);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

bool BackendHttpServer::signedIn(const std::string& head) const
{
    if (!m_signedIn)
        return false;
    // The Authorization header's bearer token, read by hand: the head is the client's, of any shape.
    constexpr std::string_view name = "authorization:";
    constexpr std::string_view scheme = "bearer ";
    const auto lower = [](char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    const auto startsWith = [&](size_t at, std::string_view text) {
        if (head.size() - at < text.size())
            return false;
        for (size_t i = 0; i < text.size(); ++i)
            if (lower(head[at + i]) != text[i])
                return false;
        return true;
    };
    // Without a blank line find gives npos, and the minimum makes the whole head the range to
    // search.
    const size_t end = std::min(head.find("\r\n\r\n"), head.size());
    // Starting at the first line break skips the request line, so only header lines are compared.
    for (size_t line = head.find('\n'); line != std::string::npos && line < end; line = head.find('\n', line + 1)) {
        size_t at = line + 1;
        if (!startsWith(at, name))
            continue;
        at += name.size();
        while (at < end && (head[at] == ' ' || head[at] == '\t'))
            ++at;
        // The first Authorization line decides; with another scheme no later line is tried.
        if (!startsWith(at, scheme))
            return false;
        at += scheme.size();
        const size_t stop = head.find_first_of(" \t\r\n", at);
        // "Authorization: Bearer abc" gives "abc". An empty token or one above 256 characters is
        // turned down without asking the check.
        const std::string token = head.substr(at, std::min(stop, end) - at);
        return !token.empty() && token.size() <= 256 && m_signedIn(token);
    }
    return false;
}

void BackendHttpServer::startRequest(ConnectionGate::Waiting waiting)
{
    // Copied out because waiting is moved into the task below, while both are still needed if the
    // pool does not take it.
    const int sock = waiting.socket;
    const std::string address = waiting.address;
    std::unique_lock lock(m_mutex);
    // Asked first as if nobody were signed in, which spares the token lookup unless the answer
    // depends on it.
    auto verdict = m_admission.work(address, [] { return false; });
    if (verdict == ConnectionAdmission::Verdict::reserved) {
        // Whether the token is a signed-in user's is the store's to say: asked without the lock.
        lock.unlock();
        const bool user = signedIn(waiting.received);
        lock.lock();
        // The whole question is put again, not just the user part, since other connections may
        // have taken places while the lock was off.
        verdict = m_admission.work(address, [user] { return user; });
    }
    if (verdict == ConnectionAdmission::Verdict::taken && m_pool && !m_cut) {
        auto shared = std::make_shared<ConnectionGate::Waiting>(std::move(waiting));
        // Queued with the lock held, so serve cannot clear m_pool between the test and the call.
        if (m_pool->enqueue([this, shared] { serveRequests(std::move(*shared)); }))
            return;
    }
    // The work place was taken but no worker will run, so it is given back before the connection
    // itself is uncounted.
    if (verdict == ConnectionAdmission::Verdict::taken)
        m_admission.rest(address);
    m_open.erase(sock);
    m_admission.leave(address);
    lock.unlock();
    // Its head is in: the refusal goes out at once.
    m_refusals.refuse(sock, true);
}

void BackendHttpServer::serveRequests(ConnectionGate::Waiting waiting)
{
    const int sock = waiting.socket;
    using std::chrono::milliseconds;
    ConnectionStream stream(sock, milliseconds(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
        milliseconds(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
    stream.prefill(std::move(waiting.received));
    Connection connection { sock };
    t_current = &connection;
    bool keep = false;
    // left refers to the count inside waiting, so what remains of the allowance travels with the
    // connection back to the gate.
    for (size_t& left = waiting.requestsLeft; left > 0; --left) {
        stream.setDeadline(Clock::now() + headersDeadline);
        bool closed = false;
        const bool processed = process_request(stream, left == 1, closed, [&stream](httplib::Request& request) {
            const auto announced = request.get_header_value<uint64_t>("Content-Length");
            // Runs once the head is read and replaces its deadline. The body gets one more second
            // for each full 64 KiB announced: 10 MiB add 160 s, while a body below 64 KiB adds
            // none.
            stream.setDeadline(Clock::now() + bodyDeadline + std::chrono::seconds(announced / 65536));
        });
        if (!processed || closed || connection.closeAfterAnswer || left == 1)
            break;
        // The next request waits at the gate, without a worker, unless it has come whole already.
        if (!ConnectionGate::hasWholeHead(stream.leftover())) {
            keep = true;
            // The break skips the loop's own decrement, so the request just answered is counted
            // here.
            --left;
            break;
        }
    }
    t_current = nullptr;
    if (connection.closeAfterAnswer)
        closeRefused(sock);
    std::unique_lock lock(m_mutex);
    // Only the work place is given back; the connection stays counted for its address until close.
    m_admission.rest(waiting.address);
    ConnectionGate* gate = m_gate;
    lock.unlock();
    if (keep && gate) {
        waiting.received = stream.leftover();
        waiting.idle = waiting.received.empty();
        // With nothing received the client may stay idle for the keep-alive time; once part of a
        // head has come, the rest is due within the shorter or longer time set for heads, counted
        // from now.
        waiting.deadline = Clock::now()
            + (waiting.idle ? std::chrono::seconds(keep_alive_timeout_sec_) : std::chrono::seconds(headersDeadline));
        if (gate->hold(std::move(waiting)))
            return;
    }
    close(sock, waiting.address);
}
