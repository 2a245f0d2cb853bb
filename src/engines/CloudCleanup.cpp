/*
 * Sends a finished prompt to the backend and boils every outcome down to a text or nothing.
 * Transport errors, refusals and unusable replies look alike to the caller, which can then simply
 * move on to a local engine; the difference is kept only in the log.
 */
#include "engines/CloudCleanup.h"

#include "engines/EngineEnvironment.h"
#include "engines/EngineReply.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace CloudCleanup {

QUrl cloudCleanupURL(const EngineEnvironment& environment)
{
    QUrl url = environment.apiBaseURL();
    // Replaces the whole path, so a path in the configured base address does not carry over.
    url.setPath(QStringLiteral("/api/clean"));
    return url;
}

std::optional<QString> cleanCloud(
    const EngineEnvironment& environment, const QString& prompt, const QString& token, std::chrono::seconds timeout)
{
    HttpRequest request;
    request.method = "POST";
    request.url = cloudCleanupURL(environment);
    request.timeout = timeout;
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("prompt"), prompt}}).toJson(QJsonDocument::Compact);

    QElapsedTimer elapsed;
    elapsed.start();
    const EngineReply reply = EngineReply::read(HttpClient::perform(request));
    std::optional<QString> text;
    const QJsonValue value = reply.object ? reply.object->value(QStringLiteral("text")) : QJsonValue();
    // An empty text counts as no answer; otherwise the caller would stop here instead of trying
    // the next engine.
    if (value.isString() && !value.toString().isEmpty())
        text = value.toString();
    // The time covers the request and the reading of its reply, for successes and failures alike.
    const qint64 ms = elapsed.elapsed();
    if (text)
        qv::log(QStringLiteral("cleanup: cloud %1 ms").arg(ms));
    else
        qv::log(QStringLiteral("cleanup: cloud non disponibile (HTTP %1, %2 ms) → locale/grezzo%3")
                    .arg(reply.status)
                    .arg(ms)
                    .arg(reply.refused() ? QStringLiteral(" — ") + reply.failure : QString()));
    return text;
}

} // namespace CloudCleanup
