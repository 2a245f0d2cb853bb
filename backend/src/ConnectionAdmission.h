#pragma once

#include <functional>
#include <map>
#include <string>

// Which connections the server takes and which requests get a worker, decided before either holds a worker or
// a place in the workers' queue. A connection is taken as it is accepted unless the ceiling of open
// connections is reached or its address holds its share. A request, once its head has come, gets a worker
// unless every worker is busy; the last few workers are kept for addresses that have none busy yet and for
// signed-in users (somebody signing in beside a crowd that has taken the rest), and the very last for signed-in
// users alone (a crowd from as many addresses as connections looks new everywhere). Not thread-safe: its owner
// serialises the calls.
class ConnectionAdmission final {
public:
    struct Limits {
        int connections = 0; // open at once, waiting for a request or being served
        int perAddress = 0; // ... from one address
        int workers = 0; // requests served at once
        int reserve = 0; // the last of the workers, for new addresses and signed-in users
        int usersReserve = 0; // the very last of them, for signed-in users alone
    };
    enum class Verdict {
        taken,
        full, // the ceiling is reached
        overShare, // the address holds its share of the connections
        reserved, // only the reserve is left, and the request is not one it is kept for
    };

    explicit ConnectionAdmission(Limits limits);
    // Connections from this address (a reverse proxy's) carry many clients: no share of its own applies.
    void setTrustedProxy(const std::string& address) { m_trustedProxy = address; }

    // The verdict on a new connection from the address; a taken one is counted until leave().
    [[nodiscard]] Verdict enter(const std::string& address);
    void leave(const std::string& address);
    // The verdict on a worker for a request from the address; signedIn is asked only when the reserve is all
    // that is left. A taken worker is counted until rest().
    [[nodiscard]] Verdict work(const std::string& address, const std::function<bool()>& signedIn);
    void rest(const std::string& address);

    [[nodiscard]] int open() const { return m_open; }
    [[nodiscard]] int busy() const { return m_busy; }

private:
    static int countOf(const std::map<std::string, int>& table, const std::string& address);
    static void release(std::map<std::string, int>& table, const std::string& address);

    const Limits m_limits;
    std::string m_trustedProxy;
    std::map<std::string, int> m_openFrom;
    std::map<std::string, int> m_busyFrom;
    int m_open = 0;
    int m_busy = 0;
};
