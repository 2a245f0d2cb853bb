#pragma once

#include "audios/summary/ImportedAudioAIFailure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Turning a transcript into a short title and a summary with the backend's language model: the prompts,
// the cutting of long transcripts into pieces, the request and the reading of the model's answer.
// Characters are user-perceived characters throughout.
namespace ImportedAudioSummary {

struct Result {
    QString title;
    QString text;
    bool operator==(const Result&) const = default;
};

inline constexpr int promptCeiling = 8000;
inline constexpr int promptReserve = 200;
inline constexpr int smallestPieceBudget = 500;
inline constexpr int titleLength = 40;
inline constexpr int maxRounds = 3;
inline constexpr int requestTimeoutSeconds = 25;

enum class PromptKind { whole, piece, merge };
// language: "it" gives the Italian texts, anything else the English ones.
[[nodiscard]] QString prompt(PromptKind kind, const QString& language, const QString& text);
// The longest text a piece may have so that every prompt stays under the ceiling.
[[nodiscard]] int pieceBudget(const QString& language);
[[nodiscard]] QStringList splitPieces(const QString& text, int budget);

// One request to the model: its text, or why there is none.
using Request = std::function<ImportedAudioAIResult<QString>(const QString& prompt)>;
// The whole summary: one request for a short transcript, piece summaries merged for a long one.
[[nodiscard]] ImportedAudioAIResult<Result> summarizeTranscript(
    const QString& transcript, const QString& language, const Request& request);

// The cleanup endpoint's answer: the model's text from a 2xx {"text"}, else the failure its status means.
[[nodiscard]] ImportedAudioAIResult<QString> parseCloudResponse(int status, const QByteArray& body);
// POST {"prompt"} with the bearer token to url; blocking, at most requestTimeoutSeconds.
[[nodiscard]] ImportedAudioAIResult<QString> requestCloudSummary(
    const QUrl& url, const QString& prompt, const QString& token);

[[nodiscard]] std::optional<Result> parseSummaryOutput(const QString& output);
[[nodiscard]] QString stripCodeFence(const QString& text);
[[nodiscard]] std::optional<QString> parseTitleLine(const QString& line);
[[nodiscard]] QString cleanSummaryText(const QString& text);
[[nodiscard]] QString cleanSummaryTitle(const QString& title);
[[nodiscard]] QString titleFromSummary(const QString& text);
[[nodiscard]] QString clampSummaryTitle(const QString& title, int limit = titleLength);

} // namespace ImportedAudioSummary
