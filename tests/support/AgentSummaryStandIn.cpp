/*
 * Answers the summary route from a queue of scripted replies and records each request it gets. The
 * route handler and the test's calls share the queue, the record and the release flag, all under
 * m_mutex.
 */
#include "support/AgentSummaryStandIn.h"

#include <httplib.h>

AgentSummaryStandIn::AgentSummaryStandIn()
{
    m_server.post("/api/agent/summary", [this](const httplib::Request& request, httplib::Response& response) {
        Reply reply { 500, "{}", false };
        {
            std::unique_lock lock(m_mutex);
            StandInServer::Received received;
            received.method = QByteArray::fromStdString(request.method);
            received.path = QByteArray::fromStdString(request.path);
            for (const auto& [name, value] : request.headers)
                received.headers.insert(QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value));
            received.body = QByteArray::fromStdString(request.body);
            m_received.append(received);
            if (!m_replies.isEmpty())
                reply = m_replies.takeFirst();
            // Waiting gives up the mutex, so other requests and enqueue can go on; after 30
            // seconds the reply goes out even without a release.
            if (reply.hold)
                m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
        }
        respondJson(response, reply.body, reply.status);
    });
}

AgentSummaryStandIn::~AgentSummaryStandIn()
{
    // Wakes held handlers before the server stops.
    release();
    m_server.stop();
}

void AgentSummaryStandIn::enqueue(Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_replies.append(std::move(reply));
}

void AgentSummaryStandIn::release()
{
    {
        std::lock_guard lock(m_mutex);
        // Not reset afterwards, so later held replies pass straight through.
        m_open = true;
    }
    m_released.notify_all();
}

QList<StandInServer::Received> AgentSummaryStandIn::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}
