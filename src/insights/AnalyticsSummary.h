#pragma once

#include "history/TranscriptionRecord.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <vector>

// The small figures that go with the insights window: application names, a usage summary with its
// 7-day window, the minutes formatter and the summary's self-test.
namespace AnalyticsSummary {

struct Summary {
    qint64 totalWords = 0;
    qint64 dictations = 0;
    qint64 wordsLast7Days = 0;
    qint64 wordsToday = 0;
    double minutesSaved = 0;
    bool operator==(const Summary&) const = default;
};

// The names of well-known applications by identifier (matched exactly, then lower-cased).
[[nodiscard]] std::optional<QString> knownAppName(const QString& bundleID);
// The desktop's name for an identifier (its desktop entry's Name=), none when it has no entry.
using DesktopNameLookup = std::function<std::optional<QString>(const QString& bundleID)>;
// The name to show: the user's names, the known names, the desktop entry, else the last dotted piece.
[[nodiscard]] QString appDisplayName(const std::optional<QString>& bundleID, const QMap<QString, QString>& names,
    const DesktopNameLookup& desktopName = {});
// The desktop entry lookup of this machine (the id itself, then its Linux counterparts).
[[nodiscard]] std::optional<QString> desktopEntryName(const QString& bundleID);

// Words split at white space; punctuation stays attached.
[[nodiscard]] qint64 summaryWordCount(const QString& text);
[[nodiscard]] Summary analyticsSummary(
    const std::vector<TranscriptionRecord>& records, const QDateTime& now, const QTimeZone& zone);
// "2h 5m", "59m"; a value that is not finite or is negative reads "0m".
[[nodiscard]] QString formatMinutes(double minutes);

// The self-test's checks on the summary of its three dictations (200 today, 100 two days ago, 300
// forty days ago).
[[nodiscard]] bool selfTestPasses(const Summary& summary);
// Runs the self-test when QUENVALE_ANALYTICS_SELFTEST is "1"; true when every check passed (or it
// did not run).
bool runAnalyticsSelfTest();

} // namespace AnalyticsSummary
