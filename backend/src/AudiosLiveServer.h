#pragma once

#include <QString>
#include <QThread>

#include <memory>

class AccountStore;
class AudiosStore;
class QWebSocketServer;

// The live audios channel: a WebSocket server beside the HTTP one. A device connects to /api/audios/live
// with its bearer token and device header, is greeted with the account's revision and epoch, and is told
// of every later change of its account; "ping" is answered "pong". A bad token is closed with 4001.
class AudiosLiveServer final {
public:
    AudiosLiveServer(AccountStore& accounts, AudiosStore& store);
    ~AudiosLiveServer();
    AudiosLiveServer(const AudiosLiveServer&) = delete;
    AudiosLiveServer& operator=(const AudiosLiveServer&) = delete;

    // Binds the port (0: a free one) on the server's own thread; false with a message when it cannot.
    [[nodiscard]] bool start(const QString& host, int port, QString* error);
    [[nodiscard]] int port() const { return m_port; }
    // Tells every socket of the account; from any thread.
    void announce(const QString& account, qint64 rev, qint64 epoch, const QString& device);
    void stop();

private:
    struct Sockets;
    AccountStore& m_accounts;
    AudiosStore& m_store;
    QThread m_thread;
    QObject* m_anchor = nullptr; // lives on m_thread: work for the sockets is sent to it
    QWebSocketServer* m_server = nullptr;
    std::shared_ptr<Sockets> m_sockets;
    int m_port = 0;
};
