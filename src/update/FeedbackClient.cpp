/*
 * Builds a feedback message as JSON, posts it from a background queue and reports the outcome on
 * the main thread. The shorter sendFeedback only adds the default base address; the longer one
 * composes body and request on the calling thread, then queues them. A dictation report travels
 * the same way, once reportText has turned it into a message text.
 */
#include "update/FeedbackClient.h"

#include "core/SettingsKeys.h"

#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "history/TranscriptionRecord.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <chrono>

namespace {
// Built at first use and shared by the sends here; a local static is initialised once even if two
// threads arrive together.
DispatchQueue& queue()
{
    static DispatchQueue q(QStringLiteral("quenvale.feedback"));
    return q;
}
} // namespace

QString FeedbackClient::trimmedBlanks(const QString& text)
{
    // Both ends move inwards and stop when they meet, so text made of blanks alone gives an empty
    // string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QString FeedbackClient::reportText(const TranscriptionRecord& record, const QString& expected)
{
    const QString text = QStringLiteral("[report] expected: ") + expected.trimmed() + QStringLiteral("\nraw: ")
        + record.raw + QStringLiteral("\nfinal: ") + record.finalText + QStringLiteral("\napp: ")
        + record.targetBundleID.value_or(QStringLiteral("-"));
    // The cut falls at the end, so with a very long raw text the final text and the app are what
    // drop out first.
    return text.left(kReportLimit);
}

QByteArray FeedbackClient::requestBody(
    int rating, const QString& text, const QString& email, const QString& appVersion, const QString& system)
{
    const QJsonObject body {
        { QStringLiteral("rating"), rating },
        { QStringLiteral("text"), text.trimmed() },
        { QStringLiteral("email"), trimmedBlanks(email) },
        { QStringLiteral("appVersion"), appVersion },
        { QStringLiteral("macos"), system },
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

HttpRequest FeedbackClient::request(const QUrl& pagesBase, const QByteArray& body)
{
    HttpRequest request;
    request.method = "POST";
    // A path component added to the base, whatever path the base already has.
    QUrl url = pagesBase;
    // The slash is added only when absent: a base path of /app gives /app/api/feedback, and /app/
    // gives the same.
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QStringLiteral("api/feedback"));
    request.url = url;
    request.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
    request.body = body;
    request.timeout = std::chrono::seconds(15);
    return request;
}

void FeedbackClient::sendFeedback(int rating, const QString& text, const QString& email, UserDefaults* markGivenIn,
    std::function<void(bool)> completion)
{
    sendFeedback(webPagesBaseURL(), rating, text, email, markGivenIn, std::move(completion));
}

void FeedbackClient::sendFeedback(const QUrl& pagesBase, int rating, const QString& text, const QString& email,
    UserDefaults* markGivenIn, std::function<void(bool)> completion)
{
    const HttpRequest http
        = request(pagesBase, requestBody(rating, text, email, appVersion(), QSysInfo::prettyProductName()));
    // The store is the program's, which outlives every request.
    queue().async([http, rating, markGivenIn, completion = std::move(completion)] {
        // The wait for the answer happens on the queue, which keeps the caller's thread free.
        const bool ok = HttpClient::perform(http).ok();
        // The setting is written before the completion runs, so a completion that reads
        // feedbackGiven finds the new value. On failure nothing is stored, and the completion
        // still gets its call.
        onMain([ok, rating, markGivenIn, completion] {
            if (ok) {
                if (markGivenIn)
                    writeSetting(*markGivenIn, SettingsKeys::feedbackGiven, true);
                qv::log(QStringLiteral("feedback inviato (rating %1)").arg(rating));
            }
            if (completion)
                completion(ok);
        });
    });
}
