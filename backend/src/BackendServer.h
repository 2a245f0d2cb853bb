#pragma once

#include "AccountStore.h"
#include "AudiosLiveServer.h"
#include "AudiosStore.h"
#include "BackendContext.h"
#include "Database.h"

#include <QString>

#include <chrono>
#include <memory>

class SpeechServer;

class BackendHttpServer;

// The whole service: the store, the route groups and the HTTP server on a loopback port.
class BackendServer final {
public:
    explicit BackendServer(const QString& databasePath);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // The language model behind the assistant routes and their per-account limit; before start().
    void setAssistantModel(const QString& chatModel, int perMinute);
    // The whisper-server behind /api/asr (none: recognition is not offered); before start().
    void setSpeechServer(SpeechServer* speech);
    // How long a recognition may wait for the speech server before it is refused; before start().
    void setRecognitionWait(std::chrono::seconds longest);
    // The provider sign-in page connectors start at (empty: none set up); before start().
    void setConnectorPage(const QString& page);
    // Where clients reach the service (empty: the address it listens on); before start().
    void setPublicAddress(const QString& address);
    // The reverse proxy whose forwarded client address counts (empty: none); before start().
    void setTrustedProxy(const std::string& address);
    // Gives the administrator role to the existing account of this e-mail; after start().
    [[nodiscard]] AccountStore::Grant grantAdministrator(const QString& email);
    // Opens the database and binds the port (0: a free one); false with a message when either fails.
    // The live channel binds livePort (0: a free one) on the same host.
    [[nodiscard]] bool start(const QString& host, int port, QString* error, int livePort = 0);
    // Serves until interrupt() or stop(); runs on the calling thread.
    void serve();
    // Ends serve(); from any thread (a signal's).
    void interrupt();
    // Stops the HTTP server and the live channel; on the thread that owns the server, once serve() ended.
    void stop();
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] int livePort() const { return m_live.port(); }

private:
    Database m_database;
    AccountStore m_accounts;
    BackendContext m_context;
    AudiosStore m_audios;
    AudiosLiveServer m_live;
    std::unique_ptr<BackendHttpServer> m_server;
    int m_port = 0;
    int m_listening = -1; // the HTTP server's listening socket
};
