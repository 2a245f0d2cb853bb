#pragma once

#include "ConnectionAdmission.h"
#include "ConnectionGate.h"
#include "ConnectionRefusals.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>

class ConnectionWorkers;

// The HTTP server with the connection handling a service open to anyone needs, which the library leaves
// out: each connection is admitted or refused as it is accepted, before it takes a worker or a place in the
// workers' queue (ConnectionAdmission: a ceiling, a share per address); a connection waits for its request at
// the gate and takes a worker only once the request's head has come (ConnectionGate), and the last workers
// are kept for addresses that have none busy and for signed-in users; replies go out at once (no Nagle delay on
// kept-alive connections); a request's headers and body must arrive within a deadline however slowly they trickle; a
// connection whose answer refused its body is closed without reading that body; and stopAndCut() cuts every open
// connection, so the workers end at once.
class BackendHttpServer final : public httplib::Server {
public:
    // Requests served at once, each on a worker of its own.
    static constexpr int workers = 1024;
    // Connections open at once, most of them waiting for a request at the gate, without a worker.
    static constexpr int connections = 4 * workers;
    // Connections one client address may hold at once; more are answered 503 and closed. A burst of a few
    // hundred from one address (many users behind one router) is served.
    static constexpr int connectionsPerAddress = 256;
    // The last workers, kept for addresses that have none busy and for signed-in users; the very last of them
    // for signed-in users alone.
    static constexpr int reserve = 128;
    static constexpr int usersReserve = 32;
    // Requests handed to the workers but not yet taken up (workers start as requests come).
    static constexpr int longestQueue = workers;
    // The request line and headers must arrive within this.
    static constexpr std::chrono::seconds headersDeadline { 10 };
    // The body within this plus a second for each 64 KiB it announces.
    static constexpr std::chrono::seconds bodyDeadline { 30 };

    BackendHttpServer();
    ~BackendHttpServer() override;
    // Accepts and serves connections on the bound socket until stopListening() or stopAndCut().
    void serve();
    // Ends listening; the requests under way are served to their end. From any thread.
    void stopListening();
    // Ends listening and shuts every open connection; from any thread.
    void stopAndCut();
    // Connections from this address (a reverse proxy's) carry many clients: no share of its own applies.
    void setTrustedProxy(const std::string& address);
    // Whether a bearer token is a signed-in user's, for the workers' reserve; before serve().
    void setSignedInCheck(std::function<bool(const std::string& token)> check);

private:
    // False when the connection is not taken (see ConnectionAdmission).
    bool enter(socket_t sock, const std::string& address);
    // Lets the connection go and closes it.
    void close(socket_t sock, const std::string& address);
    // A request's head has come: a worker serves it, or it is refused.
    void startRequest(ConnectionGate::Waiting waiting);
    // Serves the connection's requests on the calling worker while they come whole, then hands it back to the
    // gate (or closes it).
    void serveRequests(ConnectionGate::Waiting waiting);
    // The head carries a signed-in user's bearer token.
    [[nodiscard]] bool signedIn(const std::string& head) const;

    ConnectionRefusals m_refusals;
    std::function<bool(const std::string&)> m_signedIn;
    std::mutex m_mutex;
    ConnectionAdmission m_admission;
    std::set<socket_t> m_open;
    ConnectionGate* m_gate = nullptr;
    ConnectionWorkers* m_pool = nullptr;
    bool m_cut = false;
    std::atomic<bool> m_stopping { false };
};
