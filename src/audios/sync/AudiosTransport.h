#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

struct AudiosHTTPRequest {
    QByteArray method;
    QUrl url;
    QString bearer;
    std::optional<QByteArray> body;
    std::optional<QByteArray> contentType;
    std::optional<QString> device; // sent as X-QV-Device
    bool operator==(const AudiosHTTPRequest&) const = default;
};

// Either an answer (data and status) or an error, never both.
struct AudiosHTTPResponse {
    std::optional<QByteArray> data;
    std::optional<int> status;
    std::optional<QString> error;
    [[nodiscard]] bool succeeded() const { return !error && status && *status >= 200 && *status < 300; }
};

// Carries the audios requests; never judges a status, never retries. Blocking: call it off the main thread.
class AudiosTransport {
public:
    virtual ~AudiosTransport() = default;
    virtual AudiosHTTPResponse send(const AudiosHTTPRequest& request, const CancelFlag& cancel = {}) = 0;
    // A 2xx body goes to the file (replaced only when whole), never into memory, so an audio of any size
    // arrives; data then stays empty. Another status keeps its body in data. This base writes what send
    // answers, for carriers that hold their answers in memory anyway.
    virtual AudiosHTTPResponse download(
        const AudiosHTTPRequest& request, const QString& destination, const CancelFlag& cancel = {});
};

class HttpAudiosTransport final : public AudiosTransport {
public:
    explicit HttpAudiosTransport(std::chrono::milliseconds timeout = std::chrono::seconds(60))
        : m_timeout(timeout)
    {
    }
    AudiosHTTPResponse send(const AudiosHTTPRequest& request, const CancelFlag& cancel = {}) override;
    AudiosHTTPResponse download(
        const AudiosHTTPRequest& request, const QString& destination, const CancelFlag& cancel = {}) override;

private:
    std::chrono::milliseconds m_timeout;
};

// 413 "quota_exceeded" or "storage_full", 503 "monthly_budget_exhausted".
[[nodiscard]] bool isAudiosCapRefusal(std::optional<int> status, const std::optional<QString>& reason);
