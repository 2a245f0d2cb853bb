#pragma once

#include "history/DayComponents.h"

#include <QDate>

#include <optional>
#include <set>
#include <vector>

// The month of today as rows of day slots, the calendar's first weekday first; days of other months
// never appear.
namespace StreakGrid {

struct Cell {
    bool active = false; // the day's key is among the active days
    bool future = false;
    bool today = false;
    bool operator==(const Cell&) const = default;
};
using Slot = std::optional<Cell>; // none: a place holder before the 1st or after the last day
using Weeks = std::vector<std::vector<Slot>>;

// columns below 1 count as 1; an invalid today gives no rows.
[[nodiscard]] Weeks weeks(
    const std::set<DayComponents>& activeDays, const QDate& today, Qt::DayOfWeek firstWeekday, int columns);

} // namespace StreakGrid
