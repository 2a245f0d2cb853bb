#pragma once

#include "support/StandInServer.h"

#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <mutex>

// The backend's POST /api/agent/summary on a loopback port. Replies come from a script of
// {status, body}; a held reply waits until the test releases it, so overlapping requests can be
// arranged without sleeping.
class AgentSummaryStandIn final {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        bool hold = false;
    };
    AgentSummaryStandIn();
    ~AgentSummaryStandIn();

    bool start() { return m_server.start(); }
    [[nodiscard]] QString baseUrl() const { return m_server.baseUrl(); }
    // Queues the next reply; without any queued reply the stand-in answers 500.
    void enqueue(Reply reply);
    void release();
    [[nodiscard]] int requests() const { return m_server.count("/api/agent/summary"); }
    // The requests as the route saw them (bodies included).
    [[nodiscard]] QList<StandInServer::Received> received() const;

private:
    StandInServer m_server;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QList<Reply> m_replies;
    QList<StandInServer::Received> m_received;
    bool m_open = false;
};
