#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

// One whole HTTP exchange on a connection of its own from a chosen loopback address (127.0.0.2 …), so a
// test can be several clients of the backend at once; the answer is read until the server closes.
struct LoopbackAnswer {
    int status = 0; // 0: no answer came
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

// A connected socket from that source address; -1 when it cannot connect.
inline int loopbackSocket(const char* source, int port, int receiveSeconds = 30)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait { receiveSeconds, 0 };
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
        || ::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

inline LoopbackAnswer parseLoopbackAnswer(const QByteArray& received)
{
    LoopbackAnswer answer;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    const QList<QByteArray> lines = received.left(end).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    answer.status = status.size() > 1 ? status[1].toInt() : 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            answer.headers.append({ lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed() });
    }
    answer.body = received.mid(end + 4);
    return answer;
}

// Sends method, path, extra header lines and body with Connection: close and reads the whole answer, waiting
// at most receiveSeconds for each piece of it.
inline LoopbackAnswer loopbackExchange(const char* source, int port, const QByteArray& method, const QByteArray& path,
    const QByteArray& body = {}, const QByteArray& headers = "Content-Type: application/json\r\n",
    int receiveSeconds = 30)
{
    const int socket = loopbackSocket(source, port, receiveSeconds);
    if (socket < 0)
        return {};
    const QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QByteArray received;
    if (::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[16384];
        for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
            received.append(buffer, qsizetype(got));
    }
    ::close(socket);
    return parseLoopbackAnswer(received);
}
