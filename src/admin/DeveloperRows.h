#pragma once

#include "admin/AdminRecords.h"
#include "history/TranscriptionRecord.h"

#include <QString>

#include <vector>

// What the developer section computes from the loaded users: the table's filter, search and sort, the
// overview cards' groupings, and one user's synced sessions as history records for the insights.
namespace DeveloperRows {

enum class Filter { all, active7 };
enum class SortField { user, created, lastSeen, dictations, seconds, days, top };

[[nodiscard]] QString filterRawValue(Filter filter);
[[nodiscard]] std::optional<Filter> filterFromRawValue(const QString& text);

// The rows that pass the filter (active7: seen at most 7 days before nowMs) and the search (e-mail, or
// else name, without case; blanks and tabs around it ignored), stably sorted by the key.
[[nodiscard]] QList<AdminUserRow> visibleRows(const QList<AdminUserRow>& rows, Filter filter, const QString& search,
    SortField sort, bool ascending, double nowMs);

struct SortState {
    SortField sort = SortField::lastSeen;
    bool ascending = false;
};
// A click on a column: the same key turns the direction; another starts descending.
[[nodiscard]] SortState toggleSort(SortState state, SortField clicked);

// Name and count pairs, largest first (stable), grouped by platform or version; a missing value is "—".
[[nodiscard]] QList<std::pair<QString, qint64>> platformCounts(const QList<AdminUserRow>& rows);
[[nodiscard]] QList<std::pair<QString, qint64>> versionCounts(const QList<AdminUserRow>& rows);

// A session's time: ISO 8601 with or without fractional seconds; none for anything else.
[[nodiscard]] std::optional<QDateTime> sessionTime(const std::optional<QString>& ts);
// One record per session, in order; a session whose time cannot be read keeps no date (an invalid
// timestamp) rather than being dated now.
[[nodiscard]] std::vector<TranscriptionRecord> adminSessionRecords(const QList<AdminSession>& sessions);

} // namespace DeveloperRows
