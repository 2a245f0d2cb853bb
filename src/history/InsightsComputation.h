#pragma once

#include "history/InsightsData.h"
#include "history/LifetimeStats.h"
#include "history/TranscriptionRecord.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QObject;

// Pure: the same records, statistics, zone and time give the same result (apart from category ids
// and the order of applications with equal counts).
[[nodiscard]] InsightsData computeInsights(const std::vector<TranscriptionRecord>& records,
    const std::optional<LifetimeStats>& lifetime, const QTimeZone& zone, const QDateTime& now);

// The same computation on a worker queue: the word tables of long texts must not stall the screen.
// done runs on the main thread unless context was destroyed first.
void computeInsightsAsync(QObject* context, std::vector<TranscriptionRecord> records,
    std::optional<LifetimeStats> lifetime, QTimeZone zone, QDateTime now, std::function<void(InsightsData)> done);

[[nodiscard]] DayComponents dayComponents(const QDateTime& time, const QTimeZone& zone);
[[nodiscard]] InsightsData::AppCategory appCategory(const std::optional<QString>& bundleID);
// (current streak, longest streak) of the active days as of now in the zone.
[[nodiscard]] std::pair<qint64, qint64> streaks(
    const std::set<DayComponents>& days, const QTimeZone& zone, const QDateTime& now);
