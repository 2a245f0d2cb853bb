#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// A raw connection to the backend's port: what a client that does not behave sends.
class RawClient final {
public:
    explicit RawClient(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval wait { 30, 0 };
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawClient() { ::close(m_socket); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    [[nodiscard]] bool connected() const { return m_connected; }
    bool send(const QByteArray& bytes)
    {
        return ::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // The status line of the answer, or empty when none came.
    QByteArray statusLine() { return statusLineOf(m_socket); }
    // The same from any connected socket.
    static QByteArray statusLineOf(int socket)
    {
        QByteArray received;
        char buffer[512];
        while (!received.contains("\r\n")) {
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            received.append(buffer, qsizetype(got));
        }
        return received.left(received.indexOf("\r\n"));
    }

private:
    int m_socket = -1;
    bool m_connected = false;
};

// Clients that each keep a sign-in request going a byte every half second, never silent long enough to be
// dropped, for as long as they live.
class TricklingClients final {
public:
    TricklingClients(int port, int count)
    {
        m_connected = true;
        for (int i = 0; i < count; ++i) {
            m_clients.push_back(std::make_unique<RawClient>(port));
            m_connected = m_connected && m_clients.back()->connected()
                && m_clients.back()->send("POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
        }
        m_trickle = std::thread([this] {
            while (!m_stop) {
                for (auto& client : m_clients)
                    client->send("a");
                for (int i = 0; i < 10 && !m_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~TricklingClients()
    {
        m_stop = true;
        m_trickle.join();
    }
    TricklingClients(const TricklingClients&) = delete;
    TricklingClients& operator=(const TricklingClients&) = delete;

    // Every client connected and sent the start of its request.
    [[nodiscard]] bool connected() const { return m_connected; }

private:
    std::vector<std::unique_ptr<RawClient>> m_clients;
    std::atomic<bool> m_stop { false };
    bool m_connected = false;
    std::thread m_trickle;
};
