#pragma once

#include "admin/AdminRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The texts the admin pages write from the records. Every text here is the pages' own Italian.
namespace AdminFormat {
inline const QString dash = QStringLiteral("\u2014");

// Milliseconds since 1970 as a date.
[[nodiscard]] QDateTime dateOfMs(double ms);
// Medium date and short time in the user's locale.
[[nodiscard]] QString mediumDateTime(const QDateTime& date);
// The same for milliseconds since 1970; "—" for none.
[[nodiscard]] QString dateTimeText(std::optional<double> ms);
// Short date and short time in the user's locale; "—" for none.
[[nodiscard]] QString shortDateTimeText(std::optional<double> ms);
// Short date without the time of day; "—" for none.
[[nodiscard]] QString dateText(std::optional<double> ms);
// Two decimals with a point whatever the locale: 0.3 reads 0.30.
[[nodiscard]] QString twoDecimals(double value);
// "." between groups of three digits: 1234567 reads 1.234.567.
[[nodiscard]] QString groupedNumberText(qint64 value);
// A duration in seconds through the insights' minute text ("1h 5m", "3m").
[[nodiscard]] QString secondsAsMinutes(qint64 seconds);
// The platform (or "—"), then " · " and the version when there is one.
[[nodiscard]] QString clientLine(const AdminUserRow& row);
// "Top 12%", or "—".
[[nodiscard]] QString topText(const std::optional<qint64>& topPercent);
// The dashboard header's line: the users, the usage distribution when someone was active, the date.
[[nodiscard]] QString summaryLine(
    qsizetype users, const std::optional<AdminUsage>& usage, const std::optional<QDateTime>& generatedAt);
} // namespace AdminFormat
