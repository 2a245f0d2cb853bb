#pragma once

#include "agent/bridge/AgentEvent.h"
#include "agent/hooksender/SocketPathLimit.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class AgentSessionStore;

// The local server that agents' hook scripts reach: a Unix-domain stream socket, one JSON request
// line and one reply line per connection, each connection served on a thread of its own. A
// permission request holds its connection until the user answers, the wait ends, or the client
// hangs up. A connection's thread may outlive the server and the store: it reaches them only in steps
// on the main thread, which find them gone when they are.
class AgentBridgeServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentBridgeServer)
public:
    struct StartError {
        enum class Kind { pathTooLong, socketFailed, bindFailed, listenFailed, pathNotSocket, pathInUse };
        Kind kind = Kind::socketFailed;
        QString path;
        int error = 0; // errno
        [[nodiscard]] QString description() const;
    };

    // Longest socket path accepted, in UTF-8 bytes: the same limit as the hook's sender.
    static constexpr int maximumPathBytes = maximumSocketPathBytes;
    static constexpr qint64 requestCap = 4194304;
    static constexpr int maximumConnections = 256;

    // store: where events go; reached only on the main thread.
    explicit AgentBridgeServer(AgentSessionStore& store, QObject* parent = nullptr);
    ~AgentBridgeServer() override;

    // Starts listening on path (or defaultSocketPath()); nothing when already listening.
    [[nodiscard]] std::optional<StartError> startBridge(const std::optional<QString>& path = std::nullopt);
    // Stops listening and removes the socket file while it is still this server's own.
    void stopBridge();
    [[nodiscard]] bool isListening() const;
    [[nodiscard]] QString socketPath() const;

    // QUENVALE_AGENT_SOCK when set and not empty, else "agent.sock" in the application's data folder.
    static QString defaultSocketPath();

    // Set before startBridge.
    double defaultWaitSeconds = 540;
    bool autoAllow = false;

    // The hook output for an answer to a held event, or nothing (the reply then carries null).
    static std::optional<QString> hookReplyJSON(const AgentAnswer& answer, const AgentEvent& event);
    // What autoAllow answers a held event with: questions get "Sì", permission requests are allowed
    // unless they are destructive, which are refused (nobody looked at them).
    static AgentAnswer automaticAnswer(const AgentEvent& event);
    // The whole reply line for a hook output (or null).
    static QByteArray replyLine(const std::optional<QString>& output);

    struct Core;

    [[nodiscard]] AgentSessionStore& store() const { return m_store; }

Q_SIGNALS:
    // A request decoded into an event, on the main thread, just before the store receives it (a permission
    // request's tool input is gone by then: its summary and verdict stay).
    void eventReceived(const AgentEvent& event);

private:
    AgentSessionStore& m_store;
    std::shared_ptr<Core> m_core;
};
