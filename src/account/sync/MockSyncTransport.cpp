/*
 * Plays back prepared results: each request updates the counters under the lock, then takes its
 * result and completes before returning. Scripted results are used up in order, after which the
 * fallback answers every further request.
 */
#include "account/sync/MockSyncTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

MockSyncTransport::MockSyncTransport(Result fallback, QList<Result> scripted)
    : m_scripted(std::move(scripted))
    , m_fallback(std::move(fallback))
{
}

MockSyncTransport::Result MockSyncTransport::nextResult()
{
    std::lock_guard lock(m_lock);
    if (m_scripted.isEmpty())
        return m_fallback;
    return m_scripted.takeFirst();
}

void MockSyncTransport::post(const QUrl&, const QByteArray& body, const QString&, Completion completion)
{
    {
        // This scope must close before nextResult, which takes the same non-recursive mutex, and
        // before the completion, which may call back into this object.
        std::lock_guard lock(m_lock);
        ++m_postCount;
        m_lastBody = body;
        const QJsonDocument document = QJsonDocument::fromJson(body);
        // Only a JSON object with a "sessions" array adds here: arrays of 2 and 3 entries in two
        // posts give 5. Other bodies still count as posts.
        if (document.isObject() && document.object().value(QStringLiteral("sessions")).isArray())
            m_sessionsSeen += int(document.object().value(QStringLiteral("sessions")).toArray().size());
    }
    const Result result = nextResult();
    completion(result.status, result.error);
}

void MockSyncTransport::del(const QUrl&, const QString&, Completion completion)
{
    {
        std::lock_guard lock(m_lock);
        ++m_deleteCount;
    }
    const Result result = nextResult();
    completion(result.status, result.error);
}

int MockSyncTransport::postCount() const
{
    std::lock_guard lock(m_lock);
    return m_postCount;
}

int MockSyncTransport::deleteCount() const
{
    std::lock_guard lock(m_lock);
    return m_deleteCount;
}

int MockSyncTransport::sessionsSeen() const
{
    std::lock_guard lock(m_lock);
    return m_sessionsSeen;
}

std::optional<QByteArray> MockSyncTransport::lastBody() const
{
    std::lock_guard lock(m_lock);
    // None until the first post, then the latest body.
    return m_lastBody;
}
