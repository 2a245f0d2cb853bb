#include "agent/bridge/AgentBridgeServer.h"

#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/AgentText.h"
#include "agent/bridge/DestructiveVerdict.h"
#include "agent/bridge/HookPayloadParser.h"
#include "core/AppFolders.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using SteadyClock = std::chrono::steady_clock;
constexpr auto readDeadline = std::chrono::seconds(15);
// How long a large request may wait for its turn to be read.
constexpr auto placeDeadline = std::chrono::seconds(120);
constexpr int chunkSize = 16384;

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

// Requests being read and decoded share one memory budget: a request that grows beyond a small
// size needs one of a few large-request places before it reads on, and keeps it until it is decoded.
// A place is taken whole, so requests waiting for room never hold part of it (no one starves the
// others); the rest wait their turn. What a request holds is handed back as soon as it is decoded,
// before it waits for its answer.
class RequestBudget final {
public:
    static constexpr int largePlaces = 4;

    static RequestBudget& shared()
    {
        static RequestBudget budget;
        return budget;
    }
    // False when the deadline came first.
    bool take(SteadyClock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        if (!m_room.wait_until(lock, deadline, [&] { return m_taken < largePlaces; }))
            return false;
        ++m_taken;
        return true;
    }
    void give()
    {
        {
            std::lock_guard lock(m_mutex);
            --m_taken;
        }
        m_room.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_room;
    int m_taken = 0;
};

// One connection's share of the budget, handed back when it ends.
class BudgetShare final {
public:
    explicit BudgetShare(SteadyClock::time_point deadline)
        : m_deadline(deadline)
    {
    }
    ~BudgetShare() { release(); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    // Makes sure a request of this many bytes may be held.
    bool cover(qint64 bytes)
    {
        if (bytes <= smallRequest || m_place)
            return true;
        m_place = RequestBudget::shared().take(m_deadline);
        return m_place;
    }
    [[nodiscard]] bool holdsPlace() const { return m_place; }
    void release()
    {
        if (m_place)
            RequestBudget::shared().give();
        m_place = false;
    }

private:
    static constexpr qint64 smallRequest = 256 * 1024;
    SteadyClock::time_point m_deadline;
    bool m_place = false;
};

// Reads up to the first line feed within one total deadline; nothing on EOF with no bytes, on a
// time-out with no bytes, when the line is longer than cap bytes, or when no room was found for it
// in the budget in time. Each read is searched once.
std::optional<QByteArray> readRequestLine(int fd, qint64 cap, BudgetShare& share)
{
    auto deadline = SteadyClock::now() + readDeadline;
    QByteArray buffer;
    char chunk[chunkSize];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0)
            return buffer.isEmpty() ? std::nullopt : std::optional<QByteArray>(buffer);
        pollfd pfd { fd, POLLIN, 0 };
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return buffer.isEmpty() ? std::nullopt : std::optional<QByteArray>(buffer);
        const bool hadPlace = share.holdsPlace();
        if (!share.cover(buffer.size() + chunkSize))
            return std::nullopt;
        // Time spent waiting for a place is not the client's delay.
        if (!hadPlace && share.holdsPlace())
            deadline = SteadyClock::now() + readDeadline;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return buffer.isEmpty() ? std::nullopt : std::optional<QByteArray>(buffer);
        const qsizetype searchFrom = buffer.size();
        buffer.append(chunk, n);
        if (const qsizetype lineEnd = buffer.indexOf('\n', searchFrom); lineEnd >= 0) {
            if (lineEnd > cap)
                return std::nullopt;
            buffer.truncate(lineEnd);
            return buffer;
        }
        if (buffer.size() > cap)
            return std::nullopt;
    }
}

// A request this long leaves megabytes in the connection thread's malloc arena once freed.
constexpr qsizetype largeRequest = 256 * 1024;

// Gives the pages of freed blocks back to the system, so one big request does not keep the program
// large for the rest of its run.
void returnFreedMemory()
{
    ::malloc_trim(0);
}

bool peerIsSameUser(int fd)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// Where one held request's answer lands: written by the store's waiter on the main thread, read by
// the connection thread after it woke up. The eventfd wakes the connection thread's poll.
struct AnswerBox {
    std::mutex mutex;
    std::optional<AgentAnswer> value;
    int wakeFD = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~AnswerBox()
    {
        if (wakeFD >= 0)
            ::close(wakeFD);
    }
    void deliver(const std::optional<AgentAnswer>& answer)
    {
        {
            std::lock_guard lock(mutex);
            value = answer;
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFD, &one, sizeof one);
    }
};

// Creates the folder (and missing parents) when absent; a folder this creates is owner-only.
void makeOwnerOnlyFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
}

// Renames whatever is at path to a free name beside it; the new path, or empty when it failed.
QString moveAside(const QString& path)
{
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString kept = path + (attempt == 1 ? QStringLiteral(".kept") : QStringLiteral(".kept%1").arg(attempt));
        const QByteArray keptName = QFile::encodeName(kept);
        struct stat existing { };
        if (::lstat(keptName.constData(), &existing) == 0)
            continue;
        if (::rename(QFile::encodeName(path).constData(), keptName.constData()) == 0)
            return kept;
        return {};
    }
    return {};
}

void ignoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::signal(SIGPIPE, SIG_IGN);
        // Large blocks (a request's text, its JSON) come from their own mappings and go back to the
        // system when freed: otherwise each connection thread's heap keeps what its request used.
        ::mallopt(M_MMAP_THRESHOLD, int(largeRequest));
    });
}
} // namespace

struct AgentBridgeServer::Core {
    mutable std::mutex lock;
    int listenFD = -1;
    int stopFD = -1; // eventfd that wakes the accept loop when stopping
    QString socketPath;
    std::optional<std::pair<dev_t, ino_t>> socketIdentity;
    std::thread acceptThread;
    std::atomic<int> connections { 0 };

    // Copied at start so connection threads never read the server's fields.
    double defaultWaitSeconds = 540;
    bool autoAllow = false;
    // Read only on the main thread, where the server and the store are destroyed: a connection's thread may
    // outlive both, and finds them gone there.
    QPointer<AgentBridgeServer> server;
    QPointer<AgentSessionStore> store;
    static void acceptLoop(std::weak_ptr<Core> weak, int listenFD, int stopFD);
    void serveConnection(int fd);
    std::optional<QString> awaitAnswer(int fd, const AgentEvent& event, double waitSeconds);
};

QString AgentBridgeServer::StartError::description() const
{
    switch (kind) {
    case Kind::pathTooLong:
        return QStringLiteral("percorso socket troppo lungo (%1 byte): %2").arg(path.toUtf8().size()).arg(path);
    case Kind::socketFailed:
        return QStringLiteral("socket() errno %1").arg(error);
    case Kind::bindFailed:
        return QStringLiteral("bind() errno %1").arg(error);
    case Kind::listenFailed:
        return QStringLiteral("listen() errno %1").arg(error);
    case Kind::pathNotSocket:
        return QStringLiteral("al percorso c'è un file che non è un socket e non si può spostare (errno %1): %2")
            .arg(error)
            .arg(path);
    case Kind::pathInUse:
        return QStringLiteral("un altro server è in ascolto su %1").arg(path);
    }
    return {};
}

AgentBridgeServer::AgentBridgeServer(AgentSessionStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_core(std::make_shared<Core>())
{
    m_core->server = this;
    m_core->store = &store;
}

AgentBridgeServer::~AgentBridgeServer()
{
    stopBridge();
}

QString AgentBridgeServer::defaultSocketPath()
{
    const QByteArray fromEnv = qgetenv("QUENVALE_AGENT_SOCK");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    return QDir(appSupportDirectory()).filePath(QStringLiteral("agent.sock"));
}

bool AgentBridgeServer::isListening() const
{
    std::lock_guard guard(m_core->lock);
    return m_core->listenFD >= 0;
}

QString AgentBridgeServer::socketPath() const
{
    std::lock_guard guard(m_core->lock);
    return m_core->socketPath;
}

std::optional<AgentBridgeServer::StartError> AgentBridgeServer::startBridge(const std::optional<QString>& requested)
{
    ignoreSigpipeOnce();
    Core& core = *m_core;
    std::lock_guard guard(core.lock);
    if (core.listenFD >= 0)
        return std::nullopt;
    const QString path = requested ? *requested : defaultSocketPath();
    const QByteArray encoded = QFile::encodeName(path);
    if (path.toUtf8().size() > maximumPathBytes || encoded.size() >= int(sizeof(sockaddr_un::sun_path)))
        return StartError { StartError::Kind::pathTooLong, path, 0 };

    makeOwnerOnlyFolder(QFileInfo(path).absolutePath());

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    const auto addressLength = socklen_t(offsetof(sockaddr_un, sun_path) + encoded.size() + 1);

    // Only a stale socket (one that refuses connections) is ours to replace. Anything else at the
    // program's own socket path is moved aside (kept for the user) so agent mode is not dead at
    // every start.
    struct stat existing { };
    if (::lstat(encoded.constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            const QString kept = moveAside(path);
            if (kept.isEmpty())
                return StartError { StartError::Kind::pathNotSocket, path, errno };
            qv::log(QStringLiteral("AGENT bridge: al percorso del socket c'era un file che non è un socket — spostato in ")
                + kept);
        } else {
            const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool live
                = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), addressLength) == 0;
            const int probeError = errno;
            if (probe >= 0)
                ::close(probe);
            if (live)
                return StartError { StartError::Kind::pathInUse, path, 0 };
            if (probeError == ECONNREFUSED || probeError == ENOENT)
                ::unlink(encoded.constData());
        }
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return StartError { StartError::Kind::socketFailed, path, errno };
    // The umask is process-wide (other threads create files meanwhile), so it stays untouched: the
    // socket is born in an owner-only folder and made owner-only before anyone is accepted; the
    // accept loop also turns away every other user.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), addressLength) != 0) {
        const int bindError = errno;
        ::close(fd);
        return StartError { StartError::Kind::bindFailed, path, bindError };
    }
    if (::chmod(encoded.constData(), 0600) != 0) {
        const int modeError = errno;
        ::close(fd);
        ::unlink(encoded.constData());
        return StartError { StartError::Kind::bindFailed, path, modeError };
    }
    if (::listen(fd, 16) != 0) {
        const int listenError = errno;
        ::close(fd);
        ::unlink(encoded.constData());
        return StartError { StartError::Kind::listenFailed, path, listenError };
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    core.listenFD = fd;
    core.socketPath = path;
    struct stat created { };
    if (::stat(encoded.constData(), &created) == 0)
        core.socketIdentity = std::make_pair(created.st_dev, created.st_ino);
    else
        core.socketIdentity.reset();
    core.defaultWaitSeconds = defaultWaitSeconds;
    core.autoAllow = autoAllow;
    core.stopFD = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    core.acceptThread = std::thread(&Core::acceptLoop, std::weak_ptr<Core>(m_core), fd, core.stopFD);
    qv::log(QStringLiteral("AGENT bridge: in ascolto su ") + path);
    return std::nullopt;
}

void AgentBridgeServer::stopBridge()
{
    Core& core = *m_core;
    std::lock_guard guard(core.lock);
    if (core.listenFD < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(core.stopFD, &one, sizeof one);
    if (core.acceptThread.joinable())
        core.acceptThread.join();
    ::close(core.listenFD);
    ::close(core.stopFD);
    core.listenFD = -1;
    core.stopFD = -1;
    if (core.socketIdentity) {
        const QByteArray encoded = QFile::encodeName(core.socketPath);
        struct stat current { };
        if (::lstat(encoded.constData(), &current) == 0 && current.st_dev == core.socketIdentity->first
            && current.st_ino == core.socketIdentity->second)
            ::unlink(encoded.constData());
        else
            qv::log(QStringLiteral("AGENT bridge: il socket non è più il nostro — non lo cancello"));
    }
    core.socketIdentity.reset();
    qv::log(QStringLiteral("AGENT bridge: fermato"));
}

namespace {
struct ConnectionStart {
    std::weak_ptr<AgentBridgeServer::Core> core;
    int fd;
};
} // namespace

void AgentBridgeServer::Core::acceptLoop(std::weak_ptr<Core> weak, int listenFD, int stopFD)
{
    ::pthread_setname_np(::pthread_self(), "qv.agentbridge");
    for (;;) {
        pollfd fds[2] = { { listenFD, POLLIN, 0 }, { stopFD, POLLIN, 0 } };
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[1].revents & POLLIN))
            return;
        const int client = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const auto core = weak.lock();
        if (!core) {
            ::close(client);
            return;
        }
        // Beyond the cap a client still gets its one reply line, at once.
        if (core->connections.fetch_add(1) >= maximumConnections || !peerIsSameUser(client)) {
            core->connections.fetch_sub(1);
            writeAll(client, replyLine(std::nullopt));
            ::close(client);
            continue;
        }
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setstacksize(&attributes, 524288);
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        auto* start = new ConnectionStart { weak, client };
        pthread_t thread;
        const int created = ::pthread_create(
            &thread, &attributes,
            [](void* argument) -> void* {
                std::unique_ptr<ConnectionStart> start(static_cast<ConnectionStart*>(argument));
                ::pthread_setname_np(::pthread_self(), "qv.agentconn");
                if (const auto core = start->core.lock()) {
                    core->serveConnection(start->fd);
                    core->connections.fetch_sub(1);
                }
                ::close(start->fd);
                return nullptr;
            },
            start);
        ::pthread_attr_destroy(&attributes);
        if (created != 0) {
            delete start;
            core->connections.fetch_sub(1);
            writeAll(client, replyLine(std::nullopt));
            ::close(client);
        }
    }
}

void AgentBridgeServer::Core::serveConnection(int fd)
{
    std::optional<AgentEvent> event;
    double wait = 0;
    bool large = false;
    {
        // The request's text and its decoded form go before the wait: only the event stays, and of
        // a permission request only its summary and verdict.
        BudgetShare share(SteadyClock::now() + placeDeadline);
        const auto line = readRequestLine(fd, requestCap, share);
        large = !line || line->size() > largeRequest;
        const auto request = line ? HookPayloadParser::decodeRequest(*line) : std::nullopt;
        if (request) {
            event = HookPayloadParser::parseHookEvent(request->kind, request->env, request->payload);
            wait = request->waitSeconds.value_or(defaultWaitSeconds);
        }
        if (event) {
            AgentSessionStore::prepare(*event);
            if (event->prepared)
                event->input = JSONValue();
        }
    }
    if (large)
        returnFreedMemory();
    if (!event) {
        writeAll(fd, replyLine(std::nullopt));
        return;
    }
    if (!(wait > 0))
        wait = 0;
    if (wait > 3600)
        wait = 3600;
    writeAll(fd, replyLine(awaitAnswer(fd, *event, wait)));
    event.reset();
    if (large)
        returnFreedMemory();
}

AgentAnswer AgentBridgeServer::automaticAnswer(const AgentEvent& event)
{
    if (event.kind == AgentEvent::Kind::question)
        return AgentAnswer::freeText(QStringLiteral("S\u00EC"));
    if (event.kind == AgentEvent::Kind::permissionRequest) {
        const DestructiveVerdict verdict
            = event.prepared ? event.prepared->verdict
                             : destructiveVerdict(event.tool, event.input, event.common.cwd);
        if (verdict.isDestructive())
            return AgentAnswer::permission(
                false, QStringLiteral("Richiesta distruttiva non approvata in automatico: ") + verdict.reason);
    }
    return AgentAnswer::permission(true);
}

std::optional<QString> AgentBridgeServer::Core::awaitAnswer(int fd, const AgentEvent& event, double waitSeconds)
{
    auto box = std::make_shared<AnswerBox>();
    std::optional<AgentSessionStore::Pending> pending;
    const bool answeredHere = autoAllow;
    onMainAndWait([&] {
        if (server)
            Q_EMIT server->eventReceived(event);
        // Gone with the agent objects (quit, a change of account): nobody holds the request.
        if (!store)
            return;
        pending = store->handleAgentEvent(event);
        if (!pending)
            return;
        // Nobody could answer: the agent gets its reply now, as when the program is not running,
        // instead of waiting out the whole time.
        if (!answeredHere && !store->canAnswer(pending->sessionID)) {
            store->expireRequest(pending->requestID);
            pending.reset();
            qv::log(QStringLiteral("AGENT bridge: nessuno può rispondere — richiesta di permesso non trattenuta"));
            return;
        }
        store->setWaiter(
            pending->requestID, [box](const std::optional<AgentAnswer>& answer) { box->deliver(answer); });
    });
    if (!pending)
        return std::nullopt;
    const QString requestID = pending->requestID;
    if (autoAllow)
        onMainAndWait([&] {
            if (store)
                store->answer(requestID, automaticAnswer(event));
        });

    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(qint64(waitSeconds * 1000.0));
    bool woken = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0)
            break;
        // The client socket is polled for hang-up only (no POLLIN: a half-closed client stays readable).
        pollfd fds[2] = { { box->wakeFD, POLLIN, 0 }, { fd, 0, 0 } };
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<qint64>(left.count(), 60000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (fds[0].revents & POLLIN) {
            woken = true;
            break;
        }
        if (fds[1].revents & (POLLHUP | POLLERR))
            break; // nobody is left to read the reply: expire, so a later answer is not reported delivered
    }
    if (!woken)
        onMainAndWait([&] {
            if (store)
                store->expireRequest(requestID);
        });
    std::optional<AgentAnswer> answer;
    {
        std::lock_guard lock(box->mutex);
        answer = box->value;
    }
    if (!answer)
        return std::nullopt;
    return hookReplyJSON(*answer, event);
}

std::optional<QString> AgentBridgeServer::hookReplyJSON(const AgentAnswer& answer, const AgentEvent& event)
{
    if (event.kind != AgentEvent::Kind::permissionRequest || answer.kind != AgentAnswer::Kind::permission)
        return std::nullopt;
    const QString head
        = QStringLiteral("{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":");
    if (answer.allow)
        return head + QStringLiteral("{\"behavior\":\"allow\"}}}");
    QString decision = QStringLiteral("{\"behavior\":\"deny\"");
    if (answer.message && !answer.message->isEmpty())
        decision += QStringLiteral(",\"message\":") + AgentText::jsonStringLiteral(*answer.message);
    return head + decision + QStringLiteral("}}}");
}

QByteArray AgentBridgeServer::replyLine(const std::optional<QString>& output)
{
    return "{\"ok\":true,\"stdout\":" + (output ? output->toUtf8() : QByteArray("null")) + "}\n";
}
