/*
 * Turns a post or a delete into one HTTP request and runs it as a job on a dispatch queue. Both
 * public calls go through send, which builds the request on the caller's thread, while the
 * blocking transfer happens inside the job. Transports made without a queue share one, so their
 * requests wait for each other.
 */
#include "account/sync/URLSessionSyncTransport.h"

#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"

URLSessionSyncTransport::URLSessionSyncTransport(
    std::chrono::milliseconds timeout, std::shared_ptr<DispatchQueue> session)
    : m_timeout(timeout)
    , m_session(session ? std::move(session) : sharedSession())
{
}

std::shared_ptr<DispatchQueue> URLSessionSyncTransport::sharedSession()
{
    // The static is created at the first call and keeps its own reference, so the queue outlives
    // the transports using it.
    static const auto queue = std::make_shared<DispatchQueue>(QStringLiteral("quenvale.sync-session"));
    return queue;
}

void URLSessionSyncTransport::post(const QUrl& url, const QByteArray& body, const QString& token, Completion completion)
{
    send("POST", url, body, token, std::move(completion));
}

void URLSessionSyncTransport::del(const QUrl& url, const QString& token, Completion completion)
{
    send("DELETE", url, {}, token, std::move(completion));
}

void URLSessionSyncTransport::send(
    QByteArray method, const QUrl& url, const QByteArray& body, const QString& token, Completion completion)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeout = m_timeout;
    // Connecting may not take longer than the whole transfer: with a 3 s time-out the connect
    // limit is 3 s at most.
    request.connectTimeout = std::min(m_timeout, request.connectTimeout);
    if (method == "POST")
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8()));
    request.body = body;
    // The completion is copied, not moved, into the job because the refusal path below still needs
    // it; there it runs on the caller's thread, before send returns.
    const bool queued = m_session->async([request = std::move(request), completion] {
        const HttpResult result = HttpClient::perform(request);
        std::optional<int> status;
        // A status of 0 or less means no HTTP answer, and is passed on as no status.
        if (result.response.status > 0)
            status = result.response.status;
        std::optional<QString> error;
        if (result.error != HttpError::none)
            error = HttpClient::describe(result);
        completion(status, error);
    });
    // A session that is shutting down still answers, as a transfer that could not start.
    if (!queued)
        completion(std::nullopt, QStringLiteral("sessione di rete chiusa"));
}
