/*
 * Runs a WebSocket server on a thread of its own and sends a short JSON message to an account's
 * open sockets when its audios change. start() launches the thread and binds the port through an
 * anchor object living there. An accepted connection is checked for its path and token, filed
 * under its account and greeted with the account's current position. announce() queues its sending
 * onto the server's thread, so the socket table needs no lock. stop() takes the sockets down on
 * that same thread before ending it, and the destructor calls it.
 */
#include "AudiosLiveServer.h"

#include "AccountStore.h"
#include "AudiosStore.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiHash>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

// The open sockets by account; touched only on the server's thread.
struct AudiosLiveServer::Sockets {
    QMultiHash<QString, QWebSocket*> byAccount;
};

AudiosLiveServer::AudiosLiveServer(AccountStore& accounts, AudiosStore& store)
    : m_accounts(accounts)
    , m_store(store)
    , m_sockets(std::make_shared<Sockets>())
{
    m_thread.setObjectName(QStringLiteral("audios-live"));
}

AudiosLiveServer::~AudiosLiveServer()
{
    stop();
}

bool AudiosLiveServer::start(const QString& host, int port, QString* error)
{
    // The HTTP server takes the main thread: the sockets live on this one, with its own event loop.
    m_anchor = new QObject;
    m_anchor->moveToThread(&m_thread);
    m_thread.start();
    bool bound = false;
    // Waits until the lambda has run on the server's thread, which is why it may capture bound,
    // host and error by reference. A call from that thread itself would deadlock.
    QMetaObject::invokeMethod(
        m_anchor,
        [&] {
            m_server = new QWebSocketServer(QStringLiteral("quenvale-backend"), QWebSocketServer::NonSecureMode);
            bound = m_server->listen(QHostAddress(host), quint16(port));
            if (!bound) {
                *error = QStringLiteral("cannot listen for the live channel on %1:%2 (%3)")
                             .arg(host)
                             .arg(port)
                             .arg(m_server->errorString());
                return;
            }
            // Read back from the server, since port 0 lets the system choose one.
            m_port = m_server->serverPort();
            QObject::connect(m_server, &QWebSocketServer::newConnection, m_server, [this] {
                while (QWebSocket* socket = m_server->nextPendingConnection()) {
                    const QNetworkRequest request = socket->request();
                    const QByteArray authorization = request.rawHeader("Authorization");
                    // mid(7) skips "Bearer ", so "Bearer abc" looks up "abc". Another scheme or a
                    // missing header counts as no account without asking the store.
                    const std::optional<AccountStore::Account> account = authorization.startsWith("Bearer ")
                        ? m_accounts.accountForToken(QString::fromUtf8(authorization.mid(7)))
                        : std::nullopt;
                    if (request.url().path() != QStringLiteral("/api/audios/live") || !account) {
                        socket->close(QWebSocketProtocol::CloseCode(4001), QStringLiteral("unauthorized"));
                        socket->deleteLater();
                        continue;
                    }
                    const QString id = account->id;
                    // A change committed while this handler runs is queued behind it on this
                    // thread and then finds the socket in the table, so nothing falls between the
                    // greeting and the first announcement.
                    m_sockets->byAccount.insert(id, socket);
                    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [socket](const QString& text) {
                        if (text == QStringLiteral("ping"))
                            socket->sendTextMessage(QStringLiteral("pong"));
                    });
                    // Holds a share of the table and takes out this socket alone: the account's
                    // other sockets stay listed.
                    QObject::connect(socket, &QWebSocket::disconnected, socket, [sockets = m_sockets, id, socket] {
                        sockets->byAccount.remove(id, socket);
                        socket->deleteLater();
                    });
                    const auto [rev, epoch] = m_store.position(id);
                    socket->sendTextMessage(compact({ { QStringLiteral("type"), QStringLiteral("hello") },
                        { QStringLiteral("rev"), rev }, { QStringLiteral("epoch"), epoch } }));
                }
            });
        },
        Qt::BlockingQueuedConnection);
    return bound;
}

void AudiosLiveServer::announce(const QString& account, qint64 rev, qint64 epoch, const QString& device)
{
    if (!m_server)
        return;
    QJsonObject message { { QStringLiteral("type"), QStringLiteral("changed") }, { QStringLiteral("rev"), rev },
        { QStringLiteral("epoch"), epoch } };
    if (!device.isEmpty())
        message.insert(QStringLiteral("device"), device);
    QMetaObject::invokeMethod(m_server, [sockets = m_sockets, account, text = compact(message)] {
        for (QWebSocket* socket : sockets->byAccount.values(account))
            socket->sendTextMessage(text);
    });
}

void AudiosLiveServer::stop()
{
    // A second call, such as the destructor's after an explicit stop(), ends here.
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(
        m_anchor,
        [this] {
            // Emptied before the sockets are deleted, so the table keeps no pointers to dead ones.
            m_sockets->byAccount.clear();
            delete m_server; // its sockets with it
            delete m_anchor;
        },
        Qt::BlockingQueuedConnection);
    m_server = nullptr;
    m_anchor = nullptr;
    m_thread.quit();
    m_thread.wait();
}
