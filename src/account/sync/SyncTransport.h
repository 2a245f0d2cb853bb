#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// How session batches, their deletion and the usage report reach the backend. The completion runs
// once, on the transport's own thread: the HTTP status when a reply came (none otherwise) and the
// transport error, if any. The reply body is never read.
class SyncTransport {
public:
    using Completion = std::function<void(std::optional<int> status, std::optional<QString> error)>;

    virtual ~SyncTransport() = default;
    // POST with "Content-Type: application/json" and the bearer token.
    virtual void post(const QUrl& url, const QByteArray& body, const QString& token, Completion completion) = 0;
    // DELETE with the bearer token, without a body.
    virtual void del(const QUrl& url, const QString& token, Completion completion) = 0;

    // Success is no error and a 2xx status.
    [[nodiscard]] static bool succeeded(const std::optional<int>& status, const std::optional<QString>& error)
    {
        return !error && status && *status >= 200 && *status <= 299;
    }
    // The status, or "nil" when none came.
    [[nodiscard]] static QString statusText(const std::optional<int>& status)
    {
        return status ? QString::number(*status) : QStringLiteral("nil");
    }
};
