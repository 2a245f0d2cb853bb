#include "audios/sync/AudiosTransport.h"

AudiosHTTPResponse HttpAudiosTransport::send(const AudiosHTTPRequest& request, const CancelFlag& cancel)
{
    HttpRequest http;
    http.method = request.method;
    http.url = request.url;
    http.timeout = m_timeout;
    // An audio download may be larger than the default reply limit (25 MiB uploads come back whole).
    http.maxBodyBytes = qint64(64) * 1024 * 1024;
    http.headers.append({ QByteArrayLiteral("Authorization"), "Bearer " + request.bearer.toUtf8() });
    if (request.contentType)
        http.headers.append({ QByteArrayLiteral("Content-Type"), *request.contentType });
    if (request.device)
        http.headers.append({ QByteArrayLiteral("X-QV-Device"), request.device->toUtf8() });
    if (request.body)
        http.body = *request.body;
    const HttpResult result = HttpClient::perform(http, cancel);
    AudiosHTTPResponse response;
    if (result.error != HttpError::none) {
        response.error = HttpClient::describe(result);
        return response;
    }
    response.data = result.response.body;
    response.status = result.response.status;
    return response;
}

bool isAudiosCapRefusal(std::optional<int> status, const std::optional<QString>& reason)
{
    if (!status || !reason)
        return false;
    if (*status == 413)
        return *reason == QLatin1String("quota_exceeded") || *reason == QLatin1String("storage_full");
    return *status == 503 && *reason == QLatin1String("monthly_budget_exhausted");
}
