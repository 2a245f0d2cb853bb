#pragma once

#include "ConnectionRefusals.h"

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>

// The HTTP server with the connection handling a service open to anyone needs, which the library leaves
// out: replies go out at once (no Nagle delay on kept-alive connections); each address holds at most a
// share of the workers, and the last of them are kept for addresses that hold few connections (a user
// signing in beside a crowd); a request's headers and body must arrive within a deadline however slowly
// they trickle; a connection whose answer refused its body is closed without reading that body; and
// stop() cuts every open connection, so the workers end at once.
class BackendHttpServer final : public httplib::Server {
public:
    // Connections served at once, each on a worker of its own.
    static constexpr int workers = 1024;
    // Connections one client address may hold at once; more are answered 503 and closed.
    static constexpr int connectionsPerAddress = workers / 8;
    // Once this many connections are open, an address that holds a few already gets no more: the rest are
    // for everybody else.
    static constexpr int crowded = workers - 128;
    static constexpr int fewConnections = 8;
    // The request line and headers must arrive within this.
    static constexpr std::chrono::seconds headersDeadline { 10 };
    // The body within this plus a second for each 64 KiB it announces.
    static constexpr std::chrono::seconds bodyDeadline { 30 };

    BackendHttpServer() = default;
    // Ends listening and shuts every open connection; from any thread.
    void stopAndCut();
    // Connections from this address (a reverse proxy's) carry many clients: no share of its own applies.
    void setTrustedProxy(const std::string& address) { m_trustedProxy = address; }

private:
    bool process_and_close_socket(socket_t sock) override;
    // Waits (in short slices, so a stop is seen) until the connection has a request to read.
    [[nodiscard]] bool waitForRequest(socket_t sock) const;
    // False when the address holds its share already.
    bool enter(socket_t sock, const std::string& address);
    void leave(socket_t sock, const std::string& address);

    std::string m_trustedProxy;
    ConnectionRefusals m_refusals;
    std::mutex m_mutex;
    std::map<std::string, int> m_perAddress;
    std::set<socket_t> m_open;
    bool m_cut = false;
};
