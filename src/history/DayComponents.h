#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <compare>
#include <optional>

// A calendar day as three numbers, with no calendar or time zone attached.
struct DayComponents {
    int year = 0;
    int month = 0;
    int day = 0;

    auto operator<=>(const DayComponents&) const = default;

    // The day of a moment in the given zone (the user's calendar is Gregorian with that zone).
    static DayComponents of(const QDateTime& time, const QTimeZone& zone)
    {
        const QDate date = time.toTimeZone(zone).date();
        return { date.year(), date.month(), date.day() };
    }
    // Invalid when the three numbers form no date.
    [[nodiscard]] QDate toDate() const { return QDate(year, month, day); }
};
