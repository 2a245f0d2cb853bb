/*
 * Turns the loaded user rows into what the developer page shows, and one user's sessions into
 * history records. The functions work on the values passed in and keep no state; the caller
 * supplies the current time, so a filter result can be repeated exactly. Filtering comes before
 * sorting, and both the sort and the grouping are stable, so ties stay in the order of the input.
 */
#include "admin/DeveloperRows.h"

#include "admin/AdminFormat.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>

namespace {
// 7 days x 24 h x 3,600 s x 1,000 ms.
constexpr double sevenDaysMs = 604'800'000.0;

// The compared value of a key: text for the user column, a number for the others.
struct Key {
    QString text;
    double number = 0;
    // One sort fills the same half of each key, so the other half compares equal and does not
    // affect the order.
    bool operator<(const Key& other) const { return text != other.text ? text < other.text : number < other.number; }
};

Key keyOf(const AdminUserRow& row, DeveloperRows::SortField field)
{
    using F = DeveloperRows::SortField;
    switch (field) {
    case F::user:
        return { row.email.toLower() };
    case F::created:
        // A missing time counts as 0 and so sorts as the oldest.
        return { {}, row.createdAt.value_or(0) };
    case F::lastSeen:
        return { {}, row.lastSeenAt.value_or(0) };
    case F::dictations:
        return { {}, double(row.dictationsTotal) };
    case F::seconds:
        return { {}, double(row.secondsTotal) };
    case F::days:
        return { {}, double(row.daysActive) };
    case F::top:
        // A missing percentile counts as 999: after every real percentage when ascending, before
        // them when descending.
        return { {}, double(row.topPercent.value_or(999)) };
    }
    return {};
}

QList<std::pair<QString, qint64>> counted(
    const QList<AdminUserRow>& rows, const std::optional<QString> AdminUserRow::*field)
{
    QList<std::pair<QString, qint64>> pairs;
    QHash<QString, qsizetype> index;
    // The hash holds each name's position in pairs, which stays valid because pairs only grows
    // until the sort. Values A, B, B give (A, 1), (B, 2), then B first after sorting.
    for (const AdminUserRow& row : rows) {
        const QString name = (row.*field).value_or(AdminFormat::dash);
        if (const auto it = index.constFind(name); it != index.cend()) {
            ++pairs[*it].second;
        } else {
            index.insert(name, pairs.size());
            pairs.append({ name, 1 });
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return pairs;
}
} // namespace

QString DeveloperRows::filterRawValue(Filter filter)
{
    return filter == Filter::all ? QStringLiteral("all") : QStringLiteral("active7");
}

std::optional<DeveloperRows::Filter> DeveloperRows::filterFromRawValue(const QString& text)
{
    if (text == QLatin1String("all"))
        return Filter::all;
    if (text == QLatin1String("active7"))
        return Filter::active7;
    return std::nullopt;
}

QList<AdminUserRow> DeveloperRows::visibleRows(
    const QList<AdminUserRow>& rows, Filter filter, const QString& search, SortField sort, bool ascending, double nowMs)
{
    qsizetype start = 0;
    qsizetype end = search.size();
    while (start < end && (search[start] == u' ' || search[start] == u'\t'))
        ++start;
    // Blank input ends with start equal to end, hence an empty needle that keeps each row. For "
    // Anna" plus a tab, start is 1 and end is 5, giving "anna".
    while (end > start && (search[end - 1] == u' ' || search[end - 1] == u'\t'))
        --end;
    const QString needle = search.mid(start, end - start).toLower();
    QList<AdminUserRow> kept;
    for (const AdminUserRow& row : rows) {
        // A user without a last-seen time fails active7; a difference of exactly seven days still
        // passes.
        if (filter == Filter::active7 && !(row.lastSeenAt && nowMs - *row.lastSeenAt <= sevenDaysMs))
            continue;
        if (!needle.isEmpty() && !row.email.toLower().contains(needle)
            && !(row.name && row.name->toLower().contains(needle)))
            continue;
        kept.append(row);
    }
    // Descending swaps the operands instead of negating the result: equal keys must compare false
    // both ways for the sort to be valid.
    std::stable_sort(kept.begin(), kept.end(), [sort, ascending](const AdminUserRow& a, const AdminUserRow& b) {
        return ascending ? keyOf(a, sort) < keyOf(b, sort) : keyOf(b, sort) < keyOf(a, sort);
    });
    return kept;
}

DeveloperRows::SortState DeveloperRows::toggleSort(SortState state, SortField clicked)
{
    if (state.sort == clicked)
        return { clicked, !state.ascending };
    return { clicked, false };
}

QList<std::pair<QString, qint64>> DeveloperRows::platformCounts(const QList<AdminUserRow>& rows)
{
    return counted(rows, &AdminUserRow::lastPlatform);
}

QList<std::pair<QString, qint64>> DeveloperRows::versionCounts(const QList<AdminUserRow>& rows)
{
    return counted(rows, &AdminUserRow::lastVersion);
}

std::optional<QDateTime> DeveloperRows::sessionTime(const std::optional<QString>& ts)
{
    if (!ts || ts->isEmpty())
        return std::nullopt;
    // Internet date-times only: a date, "T", a time with seconds, then Z or an offset.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(*ts).hasMatch())
        return std::nullopt;
    // The pattern checks the shape alone; a date such as 2024-02-30 passes it and is turned away
    // by isValid. A time of 10:00:00+02:00 comes back as 08:00 UTC.
    const QDateTime time = QDateTime::fromString(*ts, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

std::vector<TranscriptionRecord> DeveloperRows::adminSessionRecords(const QList<AdminSession>& sessions)
{
    std::vector<TranscriptionRecord> records;
    records.reserve(sessions.size());
    for (const AdminSession& session : sessions) {
        TranscriptionRecord record;
        // The id is made anew on each call, so the same session gets a different one the next
        // time.
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        record.timestamp = sessionTime(session.ts).value_or(QDateTime());
        record.raw = session.raw.value_or(QString());
        record.finalText = session.finalText.value_or(QString());
        record.targetBundleID = session.app;
        records.push_back(std::move(record));
    }
    return records;
}
