#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

struct TranscriptionRecord;
class UserDefaults;

// The one request that carries feedback messages and dictation problem reports: a JSON POST to
// "api/feedback" on the web pages base, without any account token.
namespace FeedbackClient {

inline constexpr qsizetype kReportLimit = 4000;

// Trimmed of spaces and tabs only: a line break the user typed stays.
[[nodiscard]] QString trimmedBlanks(const QString& text);

// "[report] expected: …\nraw: …\nfinal: …\napp: …" (a hyphen without a target), cut to its first 4,000 characters.
[[nodiscard]] QString reportText(const TranscriptionRecord& record, const QString& expected);

// The five keys; the text trimmed at both ends, the e-mail of spaces and tabs only.
[[nodiscard]] QByteArray requestBody(
    int rating, const QString& text, const QString& email, const QString& appVersion, const QString& system);
[[nodiscard]] HttpRequest request(const QUrl& pagesBase, const QByteArray& body);

// Returns at once; completion is called once, on the main thread, with whether a 2xx answer came. A
// success stores feedbackGiven in markGivenIn (none: nothing is marked), and every success is logged.
void sendFeedback(int rating, const QString& text, const QString& email, UserDefaults* markGivenIn,
    std::function<void(bool)> completion);
// The same to a given pages base (tests point it at the backend they started).
void sendFeedback(const QUrl& pagesBase, int rating, const QString& text, const QString& email,
    UserDefaults* markGivenIn, std::function<void(bool)> completion);

} // namespace FeedbackClient
