/*
 * Sends the lifetime sync's requests over HTTP. post and get build the request on the caller's
 * thread, then run the blocking call on the object's own queue, where the completion is called too
 * with the status and the error text.
 */
#include "history/LifetimeTransport.h"

#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"

#include <chrono>

struct HttpLifetimeTransport::Impl {
    explicit Impl(std::chrono::milliseconds t)
        : timeout(t)
    {
    }
    std::chrono::milliseconds timeout;
    DispatchQueue queue { QStringLiteral("quenvale.lifetime-sync.http") };

    HttpRequest request(const QByteArray& method, const QUrl& url, const QString& token) const
    {
        HttpRequest r;
        r.method = method;
        r.url = url;
        r.timeout = timeout;
        // Connecting may take 10 seconds at most, and no longer than the whole timeout: 30 s gives
        // 10 s to connect, 5 s gives 5 s.
        r.connectTimeout = std::min(timeout, std::chrono::milliseconds(10000));
        r.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8()));
        return r;
    }

    // A status of 0 counts as no answer, so a value returned here is a nonzero status that came
    // without a transport error.
    static std::optional<int> statusOf(const HttpResult& result)
    {
        if (result.error != HttpError::none || result.response.status == 0)
            return std::nullopt;
        return result.response.status;
    }
    static std::optional<QString> errorOf(const HttpResult& result)
    {
        if (result.error == HttpError::none)
            return std::nullopt;
        return HttpClient::describe(result);
    }
};

HttpLifetimeTransport::HttpLifetimeTransport(double timeoutSeconds)
    : m_impl(std::make_unique<Impl>(std::chrono::milliseconds(qint64(timeoutSeconds * 1000))))
{
}

HttpLifetimeTransport::~HttpLifetimeTransport() = default;

void HttpLifetimeTransport::post(const QUrl& url, const QByteArray& body, const QString& token, PostCompletion done)
{
    HttpRequest r = m_impl->request("POST", url, token);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = body;
    // The job owns its request and completion and uses only static helpers, so it does not reach
    // into the Impl.
    m_impl->queue.async([r = std::move(r), done = std::move(done)] {
        const HttpResult result = HttpClient::perform(r);
        done(Impl::statusOf(result), Impl::errorOf(result));
    });
}

void HttpLifetimeTransport::get(const QUrl& url, const QString& token, GetCompletion done)
{
    HttpRequest r = m_impl->request("GET", url, token);
    m_impl->queue.async([r = std::move(r), done = std::move(done)] {
        const HttpResult result = HttpClient::perform(r);
        const auto status = Impl::statusOf(result);
        // The body is passed on with whatever status came, so the completion must look at the
        // status before using the bytes.
        done(status ? std::optional<QByteArray>(result.response.body) : std::nullopt, status, Impl::errorOf(result));
    });
}

void HttpLifetimeTransport::drain()
{
    // Blocks until an empty job, queued behind the earlier ones, has run.
    m_impl->queue.sync([] {});
}
