#pragma once

#include <QDate>
#include <QDateTime>

#include <algorithm>

// A moment about `seconds` before now that is still today in the tests' time zone, for dictations a test
// expects in the home page's "Today" list whatever time the run starts. Just after midnight the offsets of a
// test (all up to `longest`) shrink into the part of today that has passed, keeping their order.
inline QDateTime earlierToday(qint64 seconds, qint64 longest)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 passed = QDate::currentDate().startOfDay().toUTC().msecsTo(now);
    const double scale = std::min(1.0, double(passed) / double(1000 * std::max(longest, qint64(1))));
    return now.addMSecs(-qint64(double(seconds) * 1000.0 * scale));
}
