/*
 * Turns insights and records into the values, labels and heatmap cells that the statistics column
 * displays. figures() does the counting over the records; the text functions then read its
 * insights, while heatmap() combines its per-day counts with a set of active days. Nothing is
 * stored here, and the zone, the current time and today's date come from the caller. The zone and
 * date should agree, or records land on a different day from the one the grid treats as today.
 */
#include "mainwindow/home/HomeStatistics.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/NumberText.h"
#include "history/InsightsComputation.h"

#include <QLocale>

#include <cmath>

namespace HomeStatistics {

namespace {
QString number(qint64 n)
{
    return QString::number(n);
}
} // namespace

QString compactCount(qint64 count)
{
    if (count < 1000)
        return number(count);
    // There is no step above thousands: 1,500,000 is formatted from 1500.0 and still gets a K.
    return NumberText::oneDecimal(double(count) / 1000.0) + QLatin1Char('K');
}

std::array<StatRow, 3> statsRows(const InsightsData& data)
{
    // Without a pace sample a dash is shown, so that a missing measurement does not read as a
    // speed of 0.
    const QString pace = data.wpmSamples >= 1 ? number(data.wpm) : QStringLiteral("—");
    // Only Italian needs two forms here; a streak of 0 takes the plural.
    const QString streakLabel
        = translate(data.currentStreak == 1 ? QStringLiteral("giorno di fila") : QStringLiteral("giorni di fila"),
            QStringLiteral("day streak"));
    return { StatRow { compactCount(data.totalWords),
                 translate(QStringLiteral("parole totali"), QStringLiteral("total words")) },
        StatRow { pace, translate(QStringLiteral("parole/min"), QStringLiteral("words/min")) },
        StatRow { number(data.currentStreak), streakLabel } };
}

// The tests run in order and the first match wins. With 30 dictations, a pace of 170 and 50
// fillers removed, the label is the fast speaker, though the filler test would match too. A pace
// of exactly 160 is not fast, and an average of 40 words is still short while 41 is not.
QString voiceProfileLabel(const InsightsData& data)
{
    if (data.totalDictations < 1)
        return translate(QStringLiteral("In costruzione"), QStringLiteral("Taking shape"));
    if (data.wpmSamples > 0 && data.wpm > 160)
        return translate(QStringLiteral("Oratore veloce"), QStringLiteral("Fast speaker"));
    if (data.totalDictations < data.fillersRemoved)
        return translate(QStringLiteral("Pensatore ad alta voce"), QStringLiteral("Thinks out loud"));
    if (data.avgWordsPerDictation < 41)
        return translate(QStringLiteral("Comunicatore essenziale"), QStringLiteral("Straight to the point"));
    return translate(QStringLiteral("Narratore prolisso"), QStringLiteral("Long-form storyteller"));
}

// Depends only on the number of dictations, and each bound belongs to the higher step: 24 gives
// ascolta, 25 microfono, 150 avatar and 600 festeggia.
QVMascotPose voiceProfilePose(const InsightsData& data)
{
    const qint64 n = data.totalDictations;
    if (n < 1)
        return QVMascotPose::dorme;
    if (n < 25)
        return QVMascotPose::ascolta;
    if (n < 150)
        return QVMascotPose::microfono;
    if (n < 600)
        return QVMascotPose::avatar;
    return QVMascotPose::festeggia;
}

QList<HabitPair> habitPairs(const InsightsData& data)
{
    QList<HabitPair> pairs {
        { translate(QStringLiteral("Dettature"), QStringLiteral("Dictations")), compactCount(data.totalDictations) },
        { translate(QStringLiteral("Giorni attivi"), QStringLiteral("Active days")),
            number(qint64(data.activeDays.size())) },
        { translate(QStringLiteral("Serie più lunga"), QStringLiteral("Longest streak")),
            translate(
                number(data.longestStreak) + QStringLiteral("g"), number(data.longestStreak) + QStringLiteral("d")) },
        { translate(QStringLiteral("Parole a dettatura"), QStringLiteral("Words per dictation")),
            number(data.avgWordsPerDictation) },
    };
    // The last two entries appear only when they have something to count, so a new user sees four
    // and habitRows() makes two or three rows.
    if (data.distinctApps > 0)
        pairs.append(
            { translate(QStringLiteral("App usate"), QStringLiteral("Apps used")), number(data.distinctApps) });
    const qint64 fixes = data.wordsCorrected + data.dictionaryFixes;
    if (fixes > 0)
        pairs.append({ translate(QStringLiteral("Correzioni"), QStringLiteral("Fixes")), compactCount(fixes) });
    return pairs.mid(0, 6);
}

// Pairs the entries in order, two to a row. Five entries give rows with ids 0, 2 and 4, the last
// one without a right side; an empty list gives no rows.
QList<HabitRow> habitRows(const QList<HabitPair>& pairs)
{
    QList<HabitRow> rows;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        HabitRow row { int(i), pairs.at(i), std::nullopt };
        if (i + 1 < pairs.size())
            row.right = pairs.at(i + 1);
        rows.append(row);
    }
    return rows;
}

QString bookPagesSentence(const InsightsData& data)
{
    if (data.totalWords < 1)
        return translate(QStringLiteral("I giorni si accendono man mano che detti."),
            QStringLiteral("Days light up as you dictate."));
    // std::round rounds halves away from zero.
    const qint64 pages = qint64(std::round(double(data.totalWords) / 250.0));
    // Fewer than 375 words round to 0 or 1 page, and both read as one page. 375 / 250 = 1.5
    // already rounds to 2.
    if (pages <= 1)
        return translate(QStringLiteral("Hai dettato circa 1 pagina di libro."),
            QStringLiteral("You've dictated about 1 book page."));
    return translate(QStringLiteral("Hai dettato circa ") + number(pages) + QStringLiteral(" pagine di libro."),
        QStringLiteral("You've dictated about ") + number(pages) + QStringLiteral(" book pages."));
}

std::map<DayComponents, int> dictationsPerDay(const std::vector<TranscriptionRecord>& records, const QTimeZone& zone)
{
    std::map<DayComponents, int> counts;
    // A day's counter starts at 0 when first touched. Days without dictations get no entry, which
    // heatmap() reads as 0. The zone decides the day of a record made near midnight.
    for (const auto& record : records)
        ++counts[DayComponents::of(record.timestamp, zone)];
    return counts;
}

Figures figures(const std::vector<TranscriptionRecord>& records, const std::optional<LifetimeStats>& lifetime,
    const QTimeZone& zone, const QDateTime& now)
{
    return { computeInsights(records, lifetime, zone, now), dictationsPerDay(records, zone) };
}

// A future day is 0 whatever its count. A past day with no count but marked active gets 1, so it
// stands apart from an idle one; then 1 and 2 dictations give 2, 3 to 6 give 3, and 7 or more give
// 4.
int heatLevel(bool future, int count, bool active)
{
    if (future || (count == 0 && !active))
        return 0;
    if (count == 0)
        return 1;
    if (count <= 2)
        return 2;
    if (count <= 6)
        return 3;
    return 4;
}

// Goes back to this week's Monday, then 17 weeks more, so that the current week is the 18th. For
// Friday 14 March 2025 that is 10 March, then 119 days earlier: 11 November 2024.
QDate heatmapFirstDay(const QDate& today)
{
    // Columns run Monday to Sunday whatever the locale's first weekday.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    return monday.addDays(-7 * (heatmapWeeks - 1));
}

Heatmap heatmap(
    const std::map<DayComponents, int>& counts, const std::set<DayComponents>& activeDays, const QDate& today)
{
    Heatmap weeks {};
    const QDate first = heatmapFirstDay(today);
    for (int week = 0; week < heatmapWeeks; ++week) {
        for (int day = 0; day < 7; ++day) {
            // The first index is the week, oldest first, and the second the weekday, with Monday
            // at 0. The last week can run past today; those cells are marked as future.
            HeatCell& cell = weeks[size_t(week)][size_t(day)];
            cell.date = first.addDays(week * 7 + day);
            cell.future = cell.date > today;
            const DayComponents key { cell.date.year(), cell.date.month(), cell.date.day() };
            // Activity is looked up apart from the count, because a day can be active with no
            // dictation counted in the map.
            cell.active = activeDays.contains(key);
            const auto found = counts.find(key);
            cell.count = found == counts.end() ? 0 : found->second;
            cell.level = heatLevel(cell.future, cell.count, cell.active);
        }
    }
    return weeks;
}

double heatOpacity(int level, bool future)
{
    switch (level) {
    case 0:
        return future ? 0.03 : 0.07;
    case 1:
        return 0.28;
    case 2:
        return 0.52;
    case 3:
        return 0.76;
    // Level 4 ends here, as would any value outside 0 to 4.
    default:
        return 1.0;
    }
}

// Builds the text in both languages and lets translate() choose. The active flag matters only when
// the count is 0.
QString heatmapTooltip(const QDate& date, int count, bool active)
{
    // The medium date style of each language.
    const QString it = QLocale(QLocale::Italian).toString(date, QStringLiteral("d MMM yyyy"));
    const QString en = QLocale(QLocale::English).toString(date, QStringLiteral("MMM d, yyyy"));
    if (count == 0 && active)
        return translate(QStringLiteral("%1: attivo").arg(it), QStringLiteral("%1: active").arg(en));
    if (count == 0)
        return translate(QStringLiteral("%1: nessuna dettatura").arg(it), QStringLiteral("%1: no dictations").arg(en));
    if (count == 1)
        return translate(QStringLiteral("%1: 1 dettatura").arg(it), QStringLiteral("%1: 1 dictation").arg(en));
    const QString number = QString::number(count);
    return translate(
        QStringLiteral("%1: %2 dettature").arg(it, number), QStringLiteral("%1: %2 dictations").arg(en, number));
}

} // namespace HomeStatistics
