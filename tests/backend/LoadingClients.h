#pragma once

#include "LoopbackExchange.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include <poll.h>
#include <sched.h>

// Every thread of the process on the first processor it may use alone, as on a small machine busy with other work;
// threads it starts later inherit it. The first it may use, not processor 0: a run pinned to other processors
// stays on them.
inline bool pinToOneProcessor(qint64 pid)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(pid_t(pid), sizeof allowed, &allowed) != 0)
        return false;
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed))
        ++first;
    if (first == CPU_SETSIZE)
        return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    bool all = true;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        all = ::sched_setaffinity(pid_t(task.toInt()), sizeof one, &one) == 0 && all;
    return all;
}

// Clients from one address that each keep a request going a byte at a time, never silent long enough to
// be dropped for silence: its headers, or, when a whole head is given, its body after that head.
class SlowClients final {
public:
    SlowClients(const char* source, int port, int count, const QByteArray& head = {})
    {
        for (int i = 0; i < count; ++i) {
            const int socket = loopbackSocket(source, port);
            if (socket < 0)
                continue;
            m_sockets.push_back(socket);
            if (!head.isEmpty())
                (void)::send(socket, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        }
        m_trickle = std::thread([this] {
            while (!m_stop) {
                for (const int socket : m_sockets)
                    (void)::send(socket, "P", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                for (int i = 0; i < 20 && !m_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~SlowClients()
    {
        stop();
        m_trickle.join();
        for (const int socket : m_sockets)
            ::close(socket);
    }
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;
    [[nodiscard]] size_t connected() const { return m_sockets.size(); }
    // Stops trickling (the destructor then ends at once): a crowd of them is told together.
    void stop() { m_stop = true; }
    // True once the server has answered or closed any of them: from then on their address's share has room.
    [[nodiscard]] bool anyLetGo() const
    {
        std::vector<pollfd> entries;
        for (const int socket : m_sockets)
            entries.push_back({ socket, POLLIN | POLLRDHUP, 0 });
        return ::poll(entries.data(), entries.size(), 0) > 0;
    }
    // How many the server has refused (answered 503) so far.
    [[nodiscard]] size_t refused() const
    {
        size_t count = 0;
        for (const int socket : m_sockets) {
            char head[12] = {};
            const ssize_t got = ::recv(socket, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
            count += got == ssize_t(sizeof head) && std::string_view(head, sizeof head) == "HTTP/1.1 503";
        }
        return count;
    }
    // How many the server has let go without refusing them as over their share (a 503): dropped at its deadline.
    [[nodiscard]] size_t droppedUnrefused() const
    {
        size_t dropped = 0;
        for (const int socket : m_sockets) {
            pollfd entry { socket, POLLIN | POLLRDHUP, 0 };
            if (::poll(&entry, 1, 0) <= 0)
                continue;
            char head[12] = {};
            const ssize_t got = ::recv(socket, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
            dropped += !(got == ssize_t(sizeof head) && std::string_view(head, sizeof head) == "HTTP/1.1 503");
        }
        return dropped;
    }

private:
    std::vector<int> m_sockets;
    std::atomic<bool> m_stop { false };
    std::thread m_trickle;
};
