/*
 * Translates the syncer's requests into HttpClient calls and the results back into
 * AudiosHTTPResponse. The base download is built on send and holds the whole body in memory, while
 * HttpAudiosTransport hands the destination to HttpClient.
 */
#include "audios/sync/AudiosTransport.h"

#include "platform/AtomicFile.h"

namespace {

HttpRequest httpRequest(const AudiosHTTPRequest& request)
{
    HttpRequest http;
    http.method = request.method;
    http.url = request.url;
    http.headers.append({ QByteArrayLiteral("Authorization"), "Bearer " + request.bearer.toUtf8() });
    if (request.contentType)
        http.headers.append({ QByteArrayLiteral("Content-Type"), *request.contentType });
    if (request.device)
        http.headers.append({ QByteArrayLiteral("X-QV-Device"), request.device->toUtf8() });
    if (request.body)
        http.body = *request.body;
    return http;
}

// A transport failure leaves status and data empty and sets only error; an HTTP refusal such as
// 404 has a status and no error.
AudiosHTTPResponse responseOf(const HttpResult& result)
{
    AudiosHTTPResponse response;
    if (result.error != HttpError::none) {
        response.error = HttpClient::describe(result);
        return response;
    }
    response.data = result.response.body;
    response.status = result.response.status;
    return response;
}

} // namespace

AudiosHTTPResponse AudiosTransport::download(
    const AudiosHTTPRequest& request, const QString& destination, const CancelFlag& cancel)
{
    AudiosHTTPResponse response = send(request, cancel);
    if (!response.succeeded() || !response.data)
        return response;
    if (!writeFileAtomically(destination, *response.data)) {
        // The request itself went well, so the failed write is reported through error.
        response.error = QStringLiteral("scrittura fallita: ") + destination;
        return response;
    }
    // The file now holds the audio, so the copy in memory is released.
    response.data = QByteArray();
    return response;
}

AudiosHTTPResponse HttpAudiosTransport::send(const AudiosHTTPRequest& request, const CancelFlag& cancel)
{
    HttpRequest http = httpRequest(request);
    http.timeout = m_timeout;
    http.maxBodyBytes = qint64(64) * 1024 * 1024; // pages of items; audio goes through download
    return responseOf(HttpClient::perform(http, cancel));
}

AudiosHTTPResponse HttpAudiosTransport::download(
    const AudiosHTTPRequest& request, const QString& destination, const CancelFlag& cancel)
{
    HttpRequest http = httpRequest(request);
    // A long recording takes as long as it takes; a transfer that stops moving fails.
    http.timeout = std::chrono::milliseconds(0);
    // Whole seconds only, so a fraction is cut: 1500 ms would give 1 s.
    http.stallTimeout = std::chrono::duration_cast<std::chrono::seconds>(m_timeout);
    AudiosHTTPResponse response = responseOf(HttpClient::download(http, destination, {}, cancel));
    if (response.succeeded())
        response.data = QByteArray();
    return response;
}

// Status and reason must both match: 413 with "storage_full" is a cap, 413 with another reason or
// none is not.
bool isAudiosCapRefusal(std::optional<int> status, const std::optional<QString>& reason)
{
    if (!status || !reason)
        return false;
    if (*status == 413)
        return *reason == QLatin1String("quota_exceeded") || *reason == QLatin1String("storage_full");
    return *status == 503 && *reason == QLatin1String("monthly_budget_exhausted");
}
