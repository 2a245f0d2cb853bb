/*
 * Opens WebSockets with a bearer token and turns Qt's signals into opened, message and closed
 * events for one handler. The sockets live on the factory's thread, so the handler runs there too,
 * while open, send and close may be called from another thread and post their work to it. The
 * connection and the signal lambdas share one state, whose finished flag decides whether an event
 * still goes out. An end can be noticed by the disconnected signal, an error or the handshake
 * timer, and the first one to get through is the one reported.
 */
#include "audios/live/QtAudiosSocketFactory.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include <mutex>

namespace {

constexpr int handshakeSeconds = 60;

// Reports each event once, and nothing after close() or after it reported closed.
struct SocketState {
    std::mutex lock;
    bool finished = false;
    AudiosSocketFactory::Handler handler;
    std::optional<int> status;

    // The handler runs after the lock is released, because it may call close() on the connection,
    // which takes the same non-recursive mutex.
    void deliver(const AudiosSocketEvent& event)
    {
        {
            std::lock_guard guard(lock);
            if (finished)
                return;
            if (event.kind == AudiosSocketEvent::Kind::closed)
                finished = true;
        }
        handler(event);
    }
};

class QtAudiosSocket final : public AudiosSocketConnection {
public:
    QtAudiosSocket(QWebSocket* socket, std::shared_ptr<SocketState> state)
        : m_socket(socket)
        , m_state(std::move(state))
    {
    }
    ~QtAudiosSocket() override { close(); }

    void send(const QString& text) override
    {
        QMetaObject::invokeMethod(m_socket, [socket = m_socket, text] { socket->sendTextMessage(text); });
    }

    // A separate m_closed is needed because finished is also set when the socket ends by itself,
    // and such a socket still has to be deleted here. A second call, such as the destructor's
    // after an explicit close, does nothing.
    void close() override
    {
        {
            std::lock_guard guard(m_state->lock);
            if (m_closed)
                return;
            m_closed = true;
            m_state->finished = true;
        }
        // The socket belongs to the factory's thread, so closing and deleting it are posted there.
        QMetaObject::invokeMethod(m_socket, [socket = m_socket] {
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            socket->deleteLater();
        });
    }

private:
    QWebSocket* m_socket;
    std::shared_ptr<SocketState> m_state;
    bool m_closed = false;
};

} // namespace

QtAudiosSocketFactory::QtAudiosSocketFactory()
{
    m_thread.setObjectName(QStringLiteral("quenvale-audios-live-socket"));
    m_thread.start();
}

QtAudiosSocketFactory::~QtAudiosSocketFactory()
{
    m_thread.quit();
    // A QThread must not be destroyed while it runs, so this blocks until the event loop has
    // ended.
    m_thread.wait();
}

// Text containing "http status code: 401" gives 401. Text without the pattern gives none, and so
// does 101, which is the status of an accepted upgrade.
std::optional<int> QtAudiosSocketFactory::refusedStatus(const QString& errorText)
{
    static const QRegularExpression pattern(QStringLiteral("http status code: (\\d{3})"));
    const QRegularExpressionMatch match = pattern.match(errorText);
    if (!match.hasMatch())
        return std::nullopt;
    const int status = match.captured(1).toInt();
    return status == 101 ? std::nullopt : std::optional(status);
}

std::shared_ptr<AudiosSocketConnection> QtAudiosSocketFactory::open(
    const QUrl& url, const QString& token, const QString& device, Handler handler)
{
    auto state = std::make_shared<SocketState>();
    state->handler = std::move(handler);
    auto* socket = new QWebSocket;
    // Moved before anything is connected or started, so that the lambda below, the signals and the
    // timers all run on the factory's thread.
    socket->moveToThread(&m_thread);
    QMetaObject::invokeMethod(socket, [socket, state, url, token, device] {
        const auto finish = [socket, state] {
            const int code = int(socket->closeCode());
            AudiosSocketEvent closed { AudiosSocketEvent::Kind::closed, {}, state->status,
                code == 0 ? std::nullopt : std::optional(code) };
            state->deliver(closed);
        };
        QObject::connect(socket, &QWebSocket::connected, socket, [state] {
            state->deliver({ AudiosSocketEvent::Kind::opened, {}, {}, {} });
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [state](const QString& text) {
            state->deliver({ AudiosSocketEvent::Kind::message, text, {}, {} });
        });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [state](const QByteArray& data) {
            state->deliver({ AudiosSocketEvent::Kind::message, QString::fromUtf8(data), {}, {} });
        });
        QObject::connect(socket, &QWebSocket::disconnected, socket, finish);
        // A refused upgrade may end without a disconnection: the error ends it too, once.
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
            [socket, state, finish](QAbstractSocket::SocketError) {
                // Keeps the first status found, so a later error cannot replace it.
                if (!state->status)
                    state->status = QtAudiosSocketFactory::refusedStatus(socket->errorString());
                // Waits for the next turn of the event loop, so the socket finishes its own error
                // handling first. If disconnected has reported by then, this closed event is
                // dropped.
                QTimer::singleShot(0, socket, finish);
            });
        // Covers a server that never completes the upgrade: after 60 * 1000 = 60000 ms a socket
        // that is not connected is aborted and reported closed. The timer is bound to the socket
        // and goes away with it.
        QTimer::singleShot(handshakeSeconds * 1000, socket, [socket, finish] {
            if (socket->state() == QAbstractSocket::ConnectedState)
                return;
            socket->abort();
            finish();
        });
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setRawHeader("X-QV-Device", device.toUtf8());
        socket->open(request);
    });
    return std::make_shared<QtAudiosSocket>(socket, state);
}
