#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QStandardPaths>

#include <mutex>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

QString testHome()
{
    return qEnvironmentVariable("HOME");
}

QString sourceDir()
{
    return qEnvironmentVariable("QV_SOURCE_DIR");
}

QString binaryDir()
{
    return qEnvironmentVariable("QV_BINARY_DIR");
}

namespace {
// Ports handed to peers that take their port on the command line. They come from below the kernel's
// ephemeral range, so no socket bound to port 0 and no outgoing connection can take one between the
// probe and the peer's bind; a lock file held until this process ends keeps other test processes off
// the same port.
constexpr int kFirstReservedPort = 20000;
constexpr int kReservedPorts = 12000;

bool portBindsNow(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Holds port's lock for the rest of the process; false when another process holds it.
bool claimPort(int port)
{
    const QByteArray folder = QByteArrayLiteral("/tmp/quenvale-reserved-ports");
    ::mkdir(folder.constData(), 01777);
    const QByteArray path = folder + '/' + QByteArray::number(port);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true; // the descriptor stays open: the lock ends with the process
}
} // namespace

int freeLoopbackPort()
{
    static std::mutex mutex;
    static int next = -1;
    std::lock_guard lock(mutex);
    if (next < 0)
        next = int((::getpid() * 7919u) % kReservedPorts);
    for (int tried = 0; tried < kReservedPorts; ++tried) {
        const int port = kFirstReservedPort + next;
        next = (next + 1) % kReservedPorts;
        if (claimPort(port) && portBindsNow(port))
            return port;
    }
    return 0;
}

bool haveProgram(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}
