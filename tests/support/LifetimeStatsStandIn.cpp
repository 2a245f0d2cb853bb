/*
 * Registers a POST and a GET handler on one path of a local HTTP server. Each handler records the
 * request and copies the answer set by the test under the mutex, then replies after releasing it.
 * The setters can therefore change later answers while a request is in progress, and seen()
 * returns a snapshot that further requests do not alter.
 */
#include "support/LifetimeStatsStandIn.h"

#include <httplib.h>

#include <chrono>
#include <thread>

LifetimeStatsStandIn::LifetimeStatsStandIn()
{
    m_server.post("/api/stats/lifetime", [this](const httplib::Request& request, httplib::Response& response) {
        std::function<void()> hook;
        int status, pause;
        {
            // The request is recorded before the pause, so pushes() already counts one whose
            // answer is still held back. The status is copied here too: a hook that calls
            // setPushStatus() changes the next push, not this one.
            std::lock_guard lock(m_mutex);
            m_seen.pushBodies.append(QByteArray::fromStdString(request.body));
            m_seen.authorizations.append(QByteArray::fromStdString(request.get_header_value("Authorization")));
            m_seen.contentTypes.append(QByteArray::fromStdString(request.get_header_value("Content-Type")));
            hook = m_onPush;
            status = m_pushStatus;
            pause = m_pauseMs;
        }
        // Pause and hook both run without the lock; otherwise a hook calling a setter or seen()
        // would deadlock.
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        if (hook)
            hook();
        respondJson(response, "{}", status);
    });
    m_server.get("/api/stats/lifetime", [this](const httplib::Request& request, httplib::Response& response) {
        QByteArray body;
        int status;
        {
            std::lock_guard lock(m_mutex);
            m_seen.pullDevices.append(QString::fromStdString(request.get_param_value("device")));
            // Pushes and pulls add to the same authorizations list in order of arrival, while
            // contentTypes grows with pushes only.
            m_seen.authorizations.append(QByteArray::fromStdString(request.get_header_value("Authorization")));
            body = m_pullBody;
            status = m_pullStatus;
        }
        respondJson(response, body, status);
    });
}

bool LifetimeStatsStandIn::start()
{
    return m_server.start();
}

QUrl LifetimeStatsStandIn::url() const
{
    return QUrl(m_server.baseUrl() + QStringLiteral("/api/stats/lifetime"));
}

void LifetimeStatsStandIn::setPushStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_pushStatus = status;
}

void LifetimeStatsStandIn::setPullReply(int status, QByteArray body)
{
    std::lock_guard lock(m_mutex);
    m_pullStatus = status;
    m_pullBody = std::move(body);
}

void LifetimeStatsStandIn::setPauseMs(int pauseMs)
{
    std::lock_guard lock(m_mutex);
    m_pauseMs = pauseMs;
}

void LifetimeStatsStandIn::setOnPush(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_onPush = std::move(hook);
}

LifetimeStatsStandIn::Seen LifetimeStatsStandIn::seen() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

int LifetimeStatsStandIn::pushes() const
{
    std::lock_guard lock(m_mutex);
    return int(m_seen.pushBodies.size());
}

int LifetimeStatsStandIn::pulls() const
{
    std::lock_guard lock(m_mutex);
    // Each pull appends one entry, even when it names no device, so the list's size is the number
    // of pulls.
    return int(m_seen.pullDevices.size());
}
