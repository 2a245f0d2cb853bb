#pragma once

#include "history/TranscriptionRecord.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <vector>

// Which dictations the home page's history shows for a query: without one the five newest, with one
// up to 40 whose final or raw text contains it, ignoring letter case and diacritics.
namespace HistorySearch {

inline constexpr int restingRows = 5;
inline constexpr int maxMatches = 40;

// The form both sides of a comparison take: case and diacritics folded, no locale.
[[nodiscard]] QString fold(const QString& text);

// A record with its texts folded once, so a keystroke does not fold the whole history again.
struct Entry {
    QString foldedFinal;
    QString foldedRaw;
};
[[nodiscard]] std::vector<Entry> index(const std::vector<TranscriptionRecord>& records);
// The index of records after a change to the history, given the records indexed before: a record
// whose texts did not change keeps its folded texts, so a new dictation folds one record, not all.
[[nodiscard]] std::vector<Entry> reindex(const std::vector<TranscriptionRecord>& records,
    const std::vector<TranscriptionRecord>& before, const std::vector<Entry>& beforeEntries);

// Positions into records (newest first), in list order.
[[nodiscard]] std::vector<size_t> visible(
    const std::vector<TranscriptionRecord>& records, const std::vector<Entry>& entries, const QString& query);
[[nodiscard]] std::vector<TranscriptionRecord> visibleRecords(
    const std::vector<TranscriptionRecord>& records, const QString& query);

// The records newest first by their time, whatever order the history file kept them in (a merge from
// another device appends older ones); records of the same time keep their order.
[[nodiscard]] std::vector<TranscriptionRecord> sortedNewestFirst(std::vector<TranscriptionRecord> records);
// Positions into records (newest first) of the resting list under TODAY: the day's dictations in that
// zone, at most restingRows.
[[nodiscard]] std::vector<size_t> today(
    const std::vector<TranscriptionRecord>& records, const QTimeZone& zone, QDate day);

} // namespace HistorySearch
