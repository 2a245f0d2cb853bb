#include "BridgeTestSupport.h"

#include "support/TestEnvironment.h"

#include <QDir>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int connectToSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = path.toLocal8Bit();
    std::memcpy(address.sun_path, encoded.constData(), std::min<size_t>(encoded.size(), sizeof address.sun_path - 1));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

SocketExchange exchangeOnSocket(
    const QString& path, const QByteArray& request, bool closeWriting, std::chrono::milliseconds hangUpAfter)
{
    SocketExchange result;
    const int fd = connectToSocket(path);
    if (fd < 0)
        return result;
    result.connected = true;
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.constData() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    if (closeWriting)
        ::shutdown(fd, SHUT_WR);
    if (hangUpAfter.count() > 0) {
        std::this_thread::sleep_for(hangUpAfter);
        ::close(fd);
        return result;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.reply.append(buffer, n);
    }
    ::close(fd);
    return result;
}

QString shortSocketPath(const QString& name)
{
    const QString folder = QDir(testHome()).filePath(QStringLiteral("s"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}
