#pragma once

#include "history/DayComponents.h"
#include "history/InsightsData.h"
#include "history/LifetimeStats.h"
#include "history/TranscriptionRecord.h"
#include "uikit/QVMascot.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <array>
#include <map>
#include <optional>
#include <vector>

// What the home page's statistics column shows, computed from the insights and the records the page
// holds. Texts are translated for the current UI language.
namespace HomeStatistics {

// Totals: the plain number below 1000, else thousands with one decimal written as the interface language writes
// it and "K" (12345 → 12.3K in English, 12,3K in Italian).
[[nodiscard]] QString compactCount(qint64 count);

struct StatRow {
    QString value;
    QString label;
    bool operator==(const StatRow&) const = default;
};
[[nodiscard]] std::array<StatRow, 3> statsRows(const InsightsData& data);

[[nodiscard]] QString voiceProfileLabel(const InsightsData& data);
[[nodiscard]] QVMascotPose voiceProfilePose(const InsightsData& data);

struct HabitPair {
    QString label;
    QString value;
    bool operator==(const HabitPair&) const = default;
};
// Four to six entries.
[[nodiscard]] QList<HabitPair> habitPairs(const InsightsData& data);

// One row of the habits grid; id is the position of its left entry (0, 2, 4).
struct HabitRow {
    int id = 0;
    HabitPair left;
    std::optional<HabitPair> right;
    bool operator==(const HabitRow&) const = default;
};
[[nodiscard]] QList<HabitRow> habitRows(const QList<HabitPair>& pairs);

[[nodiscard]] QString bookPagesSentence(const InsightsData& data);

[[nodiscard]] std::map<DayComponents, int> dictationsPerDay(
    const std::vector<TranscriptionRecord>& records, const QTimeZone& zone);

// Everything the column shows that is counted over every record: the insights and the dictations per day.
struct Figures {
    InsightsData data;
    std::map<DayComponents, int> perDay;
};
[[nodiscard]] Figures figures(const std::vector<TranscriptionRecord>& records,
    const std::optional<LifetimeStats>& lifetime, const QTimeZone& zone, const QDateTime& now);

// The activity heatmap: 18 weeks, Monday to Sunday, the current week last.
inline constexpr int heatmapWeeks = 18;
struct HeatCell {
    QDate date;
    int count = 0;
    bool active = false;
    bool future = false;
    int level = 0; // 0 to 4
};
using Heatmap = std::array<std::array<HeatCell, 7>, heatmapWeeks>;
[[nodiscard]] int heatLevel(bool future, int count, bool active);
[[nodiscard]] QDate heatmapFirstDay(const QDate& today);
[[nodiscard]] Heatmap heatmap(
    const std::map<DayComponents, int>& counts, const std::set<DayComponents>& activeDays, const QDate& today);
// The opacity of a level's fill: of the text colour for level 0 (future or past), of the accent above.
[[nodiscard]] double heatOpacity(int level, bool future);
[[nodiscard]] QString heatmapTooltip(const QDate& date, int count, bool active);

} // namespace HomeStatistics
