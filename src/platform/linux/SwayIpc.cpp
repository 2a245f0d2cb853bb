/*
 * Speaks sway's IPC over a Unix stream socket and finds the focused window in the tree it returns.
 * A request goes out as one framed message, then a fixed-size header and a payload of the
 * announced length are read back, all under one deadline. Any failure on the way closes the
 * descriptor, and that closed state is what tells the session wrapper to connect again at its next
 * request. The wrapper's mutex is held for the whole exchange, so answers cannot be mixed up
 * between threads.
 */
#include "platform/linux/SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr char kMagic[] = { 'i', '3', '-', 'i', 'p', 'c' };
// 14 bytes: the 6 of the magic, then two 32-bit numbers, the payload length and the message type.
constexpr size_t kHeader = sizeof kMagic + 8;

// Waits until the socket is ready for that direction or the deadline passes.
bool waitReady(int fd, short events, std::chrono::steady_clock::time_point until)
{
    // The time left is worked out anew on each pass, so a poll interrupted by a signal does not
    // extend the wait. A poll that times out returns 0 and loops once more to end at the check
    // below; less than a millisecond left already counts as passed.
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p { fd, events, 0 };
        const int ready = ::poll(&p, 1, int(left));
        // A hang-up or an error also wakes poll; without the requested direction among the
        // returned events it counts as failure.
        if (ready > 0)
            return (p.revents & events) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}
} // namespace

std::optional<SwayIpc> SwayIpc::connect(const QString& socket, QString* error)
{
    const QByteArray path = (socket.isEmpty() ? qEnvironmentVariable("SWAYSOCK") : socket).toLocal8Bit();
    sockaddr_un address {};
    // The path must be shorter than sun_path: the address starts zeroed, so at least one zero byte
    // is left after the copy to end the string.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) {
        if (error)
            *error = QStringLiteral("nessun socket di sway ($SWAYSOCK vuoto)");
        return std::nullopt;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (error)
            *error = QStringLiteral("sway non raggiungibile su %1 (%2)").arg(QString::fromLocal8Bit(path),
                QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    return SwayIpc(fd);
}

SwayIpc::SwayIpc(SwayIpc&& other) noexcept
    : m_fd(other.m_fd)
{
    // The descriptor has one owner. Without this the moved-from object's destructor would close
    // the socket its new owner is using.
    other.m_fd = -1;
}

SwayIpc::~SwayIpc()
{
    close();
}

void SwayIpc::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Marks the connection as closed, which makes a second call harmless and lets isOpen report
    // it.
    m_fd = -1;
}

SwaySession::SwaySession(QString socket, SwayIpc ipc)
    : m_socket(std::move(socket))
    , m_ipc(std::move(ipc))
{
}

std::optional<QByteArray> SwaySession::ask(
    SwayIpc::Request request, const QByteArray& payload, std::chrono::milliseconds deadline)
{
    // Held until the answer is in, so a second caller may wait for the first one's deadline before
    // its own starts to run.
    std::lock_guard lock(m_mutex);
    if (!m_ipc || !m_ipc->isOpen()) {
        // SwayIpc has no move assignment, so the old connection is dropped and a new one built in
        // place. A request that fails is not repeated here: its caller gets none, and the next
        // call reconnects.
        m_ipc.reset();
        if (auto fresh = SwayIpc::connect(m_socket, nullptr))
            m_ipc.emplace(std::move(*fresh));
    }
    return m_ipc ? m_ipc->ask(request, payload, deadline) : std::nullopt;
}

std::optional<QByteArray> SwayIpc::ask(Request request, const QByteArray& payload, std::chrono::milliseconds deadline)
{
    if (m_fd < 0)
        return std::nullopt;
    // One point in time for the sending and both reads: with 2000 ms, a send that takes 500 leaves
    // 1500 for the whole answer.
    const auto until = std::chrono::steady_clock::now() + deadline;
    QByteArray message(kMagic, sizeof kMagic);
    // Both numbers go out in the machine's own byte order, as this protocol expects. A tree
    // request without payload is 14 bytes long, with length 0 and type 4.
    const quint32 header[2] = { quint32(payload.size()), quint32(request) };
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
    for (qsizetype sent = 0; sent < message.size();) {
        if (!waitReady(m_fd, POLLOUT, until)) {
            close();
            return std::nullopt;
        }
        // MSG_NOSIGNAL turns a write to a connection sway has closed into an error return; a
        // SIGPIPE would by default end the program.
        const ssize_t n = ::send(m_fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n <= 0 && errno != EINTR && errno != EAGAIN) {
            close();
            return std::nullopt;
        }
        sent += std::max<ssize_t>(n, 0);
    }
    const auto readExactly = [&](char* into, size_t size) {
        for (size_t got = 0; got < size;) {
            if (!waitReady(m_fd, POLLIN, until))
                return false;
            const ssize_t n = ::recv(m_fd, into + got, size - got, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return false;
            // A stream may deliver an answer in pieces, so the count advances by what came; an
            // interrupted read adds 0 and is tried again.
            got += size_t(std::max<ssize_t>(n, 0));
        }
        return true;
    };
    char head[kHeader];
    // A wrong magic means the stream is out of step with the message boundaries, and nothing after
    // it could be read reliably.
    if (!readExactly(head, kHeader) || std::memcmp(head, kMagic, sizeof kMagic) != 0) {
        close();
        return std::nullopt;
    }
    quint32 length = 0;
    std::memcpy(&length, head + sizeof kMagic, sizeof length);
    QByteArray answer(qsizetype(length), Qt::Uninitialized);
    if (!readExactly(answer.data(), length)) {
        close();
        return std::nullopt;
    }
    return answer;
}

namespace {
// Searches depth first, tiled children before floating ones, and stops at the first focused node.
// An empty object can stand for "not found" because a focused node holds at least its "focused"
// key.
QJsonObject focusedLeaf(const QJsonObject& node)
{
    if (node.value(QStringLiteral("focused")).toBool())
        return node;
    for (const char* children : { "nodes", "floating_nodes" })
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (QJsonObject found = focusedLeaf(child.toObject()); !found.isEmpty())
                return found;
    return {};
}
} // namespace

QJsonObject swayFocusedWindow(const QByteArray& tree)
{
    QJsonObject node = focusedLeaf(QJsonDocument::fromJson(tree).object());
    // A focused workspace is no window; a floating window (a dialog, a tool window) is one.
    const QString type = node.value(QStringLiteral("type")).toString();
    // An answer that is not valid JSON ends here too: it parses to an empty object, whose type
    // matches neither kind.
    return type == QStringLiteral("con") || type == QStringLiteral("floating_con") ? node : QJsonObject();
}
