#include "BackendHttpServer.h"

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

namespace {
using Clock = std::chrono::steady_clock;

struct Connection {
    int socket = -1;
    bool closeAfterAnswer = false;
};
thread_local Connection* t_current = nullptr;

// Waits up to the time-out (and never past the deadline) for the socket to be ready; false when it is not.
bool waitFor(int socket, short events, std::chrono::milliseconds timeout, Clock::time_point deadline)
{
    const auto now = Clock::now();
    if (now >= deadline)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    pollfd entry { socket, events, 0 };
    int ready = 0;
    do
        ready = ::poll(&entry, 1, int(std::max<std::chrono::milliseconds::rep>(0, std::min(timeout, left).count())));
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

std::string addressText(const sockaddr_storage& address)
{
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
    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }

    bool is_readable() const override { return waitFor(m_socket, POLLIN, m_readTimeout, m_deadline); }
    bool is_writable() const override { return waitFor(m_socket, POLLOUT, m_writeTimeout, Clock::time_point::max()); }
    ssize_t read(char* data, size_t size) override
    {
        if (m_offset < m_filled) {
            const size_t taken = std::min(size, m_filled - m_offset);
            std::memcpy(data, m_buffer.data() + m_offset, taken);
            m_offset += taken;
            return ssize_t(taken);
        }
        if (!is_readable())
            return -1;
        // Small reads (the header lines) are served from one larger receive.
        if (size >= m_buffer.size())
            return receive(data, size);
        const ssize_t got = receive(m_buffer.data(), m_buffer.size());
        if (got <= 0)
            return got;
        const size_t taken = std::min(size, size_t(got));
        std::memcpy(data, m_buffer.data(), taken);
        m_offset = taken;
        m_filled = size_t(got);
        return ssize_t(taken);
    }
    ssize_t write(const char* data, size_t size) override
    {
        if (!is_writable())
            return -1;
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
        if (query(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            ip = addressText(address);
            port = portOf(address);
        }
    }

public:

private:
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
    std::array<char, 4096> m_buffer {};
    size_t m_offset = 0;
    size_t m_filled = 0;
};

// After an answer that refused the body: the answer is sent, the rest of the body is dropped unread
// (a moment's worth, so the close does not reset the answer away) and the connection closed.
void closeRefused(int socket)
{
    ::shutdown(socket, SHUT_WR);
    std::array<char, 16384> discard {};
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    size_t dropped = 0;
    while (dropped < 4 * 1024 * 1024 && waitFor(socket, POLLIN, std::chrono::milliseconds(100), deadline)) {
        const ssize_t got = ::recv(socket, discard.data(), discard.size(), MSG_DONTWAIT);
        if (got <= 0)
            break;
        dropped += size_t(got);
    }
}

} // namespace

void CurrentConnection::closeAfterAnswer()
{
    if (t_current)
        t_current->closeAfterAnswer = true;
}

bool CurrentConnection::clientGone()
{
    if (!t_current)
        return false;
    pollfd entry { t_current->socket, POLLRDHUP, 0 };
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void BackendHttpServer::stopAndCut()
{
    stop();
    m_refusals.stop();
    std::lock_guard guard(m_mutex);
    m_cut = true;
    for (const socket_t socket : m_open)
        ::shutdown(socket, SHUT_RDWR);
}

bool BackendHttpServer::enter(socket_t sock, const std::string& address)
{
    std::lock_guard guard(m_mutex);
    if (m_cut)
        return false;
    const int open = int(m_open.size());
    if (open >= workers)
        return false;
    int& held = m_perAddress[address];
    if (address != m_trustedProxy
        && (held >= connectionsPerAddress || (open >= crowded && held >= fewConnections))) {
        if (held == 0)
            m_perAddress.erase(address);
        return false;
    }
    ++held;
    m_open.insert(sock);
    return true;
}

void BackendHttpServer::leave(socket_t sock, const std::string& address)
{
    std::lock_guard guard(m_mutex);
    m_open.erase(sock);
    if (--m_perAddress[address] <= 0)
        m_perAddress.erase(address);
}

bool BackendHttpServer::waitForRequest(socket_t sock) const
{
    const auto deadline = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET) {
        if (waitFor(sock, POLLIN, std::chrono::milliseconds(250), deadline))
            return true;
        if (Clock::now() >= deadline)
            return false;
    }
    return false;
}

bool BackendHttpServer::process_and_close_socket(socket_t sock)
{
    // An answer goes out as soon as it is written: with Nagle's delay each request on a kept-alive
    // connection waited for the client's delayed acknowledgement.
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_storage peer {};
    socklen_t size = sizeof peer;
    ::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &size);
    const std::string address = addressText(peer);
    if (!enter(sock, address)) {
        m_refusals.refuse(sock);
        return false;
    }
    using std::chrono::milliseconds;
    ConnectionStream stream(sock, milliseconds(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
        milliseconds(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
    Connection connection { sock };
    t_current = &connection;
    bool processed = false;
    for (size_t left = keep_alive_max_count_; left > 0 && waitForRequest(sock); --left) {
        stream.setDeadline(Clock::now() + headersDeadline);
        bool closed = false;
        processed = process_request(stream, left == 1, closed, [&stream](httplib::Request& request) {
            const auto announced = request.get_header_value<uint64_t>("Content-Length");
            stream.setDeadline(Clock::now() + bodyDeadline + std::chrono::seconds(announced / 65536));
        });
        if (!processed || closed || connection.closeAfterAnswer)
            break;
    }
    t_current = nullptr;
    if (connection.closeAfterAnswer)
        closeRefused(sock);
    leave(sock, address);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return processed;
}
