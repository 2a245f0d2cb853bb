/*
 * Lays out the month of today in rows of equal length: empty slots before the 1st, one cell for
 * each day, empty slots to fill the last row.
 */
#include "insights/StreakGrid.h"

#include <algorithm>

namespace StreakGrid {

Weeks weeks(const std::set<DayComponents>& activeDays, const QDate& today, Qt::DayOfWeek firstWeekday, int columns)
{
    if (!today.isValid())
        return {};
    columns = std::max(1, columns);
    const QDate first(today.year(), today.month(), 1);
    // Adding 7 keeps the remainder from going negative: a 1st on Wednesday (3) gives 2 empty slots
    // for weeks from Monday (1), 3 from Sunday (7).
    const int lead = (first.dayOfWeek() - int(firstWeekday) + 7) % 7;
    std::vector<Slot> slots(size_t(lead), std::nullopt);
    for (int d = 1; d <= today.daysInMonth(); ++d) {
        const QDate date = first.addDays(d - 1);
        const DayComponents key { date.year(), date.month(), date.day() };
        slots.push_back(Cell { activeDays.count(key) > 0, date > today, date == today });
    }
    while (slots.size() % size_t(columns) != 0)
        slots.push_back(std::nullopt);
    Weeks rows;
    for (size_t i = 0; i < slots.size(); i += size_t(columns))
        rows.emplace_back(slots.begin() + qsizetype(i), slots.begin() + qsizetype(i + size_t(columns)));
    return rows;
}

} // namespace StreakGrid
