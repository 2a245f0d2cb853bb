#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Whole-transfer limit; zero means none (downloads of large files).
    std::chrono::milliseconds timeout{30000};
    std::chrono::milliseconds connectTimeout{10000};
    // A transfer that receives nothing for this long fails with timedOut (0: off).
    std::chrono::seconds stallTimeout{0};
    // A longer response body fails with tooLarge. Zero: the call's default (perform and streamLines
    // keep the body in memory and allow a few MB; download writes to disk and allows far more).
    qint64 maxBodyBytes = 0;
};

enum class HttpError {
    none,
    invalidUrl,
    connectionFailed,
    timedOut,
    cancelled,
    fileWriteFailed,
    tooLarge,
    redirectRefused,
    other
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // names lower-cased
};

struct HttpResult {
    HttpError error = HttpError::none;
    QString errorText;
    HttpResponse response;
    // The transfer completed and the server answered 2xx.
    [[nodiscard]] bool ok() const { return error == HttpError::none && response.status >= 200 && response.status < 300; }
};

// Set from any thread to stop a running transfer; it then ends with HttpError::cancelled.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag makeCancelFlag() { return std::make_shared<std::atomic<bool>>(false); }

// Blocking HTTP on libcurl; call from a worker queue, never the main thread. Only http and https;
// loopback is never sent through a proxy; a redirect is followed only to https, or to http when the
// request itself was http to loopback (so a body meant for TLS never leaves in clear text).
namespace HttpClient {
inline constexpr qint64 kDefaultMaxBodyBytes = 8 * 1024 * 1024;
inline constexpr qint64 kDefaultMaxDownloadBytes = qint64(64) * 1024 * 1024 * 1024;
// Whether a redirect from one URL to another may be followed.
[[nodiscard]] bool redirectAllowed(const QUrl& original, const QUrl& target);
[[nodiscard]] bool isLoopback(const QUrl& url);
HttpResult perform(const HttpRequest& request, const CancelFlag& cancel = {});
// Delivers each body line (without its line end) as it arrives while the status is 2xx; onLine
// returns false to stop early (the result is then not an error). A non-2xx body is kept whole in the response.
HttpResult streamLines(const HttpRequest& request, const std::function<bool(const QByteArray&)>& onLine,
                       const CancelFlag& cancel = {});
// Writes a 2xx body to destination (replacing it only when complete) and reports (received, expected or -1).
HttpResult download(const HttpRequest& request, const QString& destination,
                    const std::function<void(qint64, qint64)>& progress, const CancelFlag& cancel = {});
QString describe(const HttpResult& result);
} // namespace HttpClient

// A multipart/form-data body built by hand: boundary "Quenvale-<uuid>", CRLF line ends, one part per field.
class MultipartBody final {
public:
    MultipartBody();
    explicit MultipartBody(QByteArray boundary);
    void addField(const QByteArray& name, const QByteArray& value);
    void addFile(const QByteArray& name, const QByteArray& fileName, const QByteArray& contentType,
                 const QByteArray& data);
    [[nodiscard]] QByteArray finished() const;
    [[nodiscard]] QByteArray contentType() const;
    [[nodiscard]] const QByteArray& boundary() const { return m_boundary; }

private:
    QByteArray m_boundary;
    QByteArray m_body;
};
