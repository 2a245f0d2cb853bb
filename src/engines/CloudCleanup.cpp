#include "engines/CloudCleanup.h"

#include "engines/EngineEnvironment.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace CloudCleanup {

QUrl cloudCleanupURL(const EngineEnvironment& environment)
{
    QUrl url = environment.apiBaseURL();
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
    const HttpResult result = HttpClient::perform(request);
    std::optional<QString> text;
    // Only a successful reply counts: an error page that happens to carry "text" is not a cleanup.
    if (result.ok()) {
        const QJsonDocument document = QJsonDocument::fromJson(result.response.body);
        const QJsonValue value = document.object().value(QStringLiteral("text"));
        if (document.isObject() && value.isString() && !value.toString().isEmpty())
            text = value.toString();
    }
    const qint64 ms = elapsed.elapsed();
    if (text)
        qv::log(QStringLiteral("cleanup: cloud %1 ms").arg(ms));
    else
        qv::log(QStringLiteral("cleanup: cloud non disponibile (HTTP %1, %2 ms) → locale/grezzo")
                    .arg(result.response.status)
                    .arg(ms));
    return text;
}

} // namespace CloudCleanup
