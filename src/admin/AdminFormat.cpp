/*
 * Turns the numbers, times and optional fields of the admin records into display strings. Times
 * start as UTC milliseconds, become local through dateOfMs and are then written by the default
 * locale, while an empty optional becomes the dash. Nothing is stored between calls, so a text
 * follows the locale and time zone in force when it is made.
 */
#include "admin/AdminFormat.h"

#include "insights/AnalyticsSummary.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>

QDateTime AdminFormat::dateOfMs(double ms)
{
    // The cast drops any fraction of a millisecond. toLocalTime changes the zone the date is shown
    // in, not the instant.
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc()).toLocalTime();
}

QString AdminFormat::mediumDateTime(const QDateTime& date)
{
    // Medium date: the locale's month name, as its short date is all digits.
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

QString AdminFormat::dateTimeText(std::optional<double> ms)
{
    return ms ? mediumDateTime(dateOfMs(*ms)) : dash;
}

QString AdminFormat::shortDateTimeText(std::optional<double> ms)
{
    if (!ms)
        return dash;
    const QLocale locale;
    const QDateTime date = dateOfMs(*ms);
    return locale.toString(date.date(), QLocale::ShortFormat) + QStringLiteral(", ")
        + locale.toString(date.time(), QLocale::ShortFormat);
}

QString AdminFormat::dateText(std::optional<double> ms)
{
    return ms ? QLocale().toString(dateOfMs(*ms).date(), QLocale::ShortFormat) : dash;
}

QString AdminFormat::twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

QString AdminFormat::groupedNumberText(qint64 value)
{
    // The sign is set aside first, or -123456 would get a point right after its minus.
    QString digits = QString::number(value < 0 ? -value : value);
    // Going from the right keeps the remaining positions valid: 1234567 gets points at 4, then 1.
    // Stopping at 0 spares 123456 a leading point.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return value < 0 ? u'-' + digits : digits;
}

QString AdminFormat::secondsAsMinutes(qint64 seconds)
{
    return AnalyticsSummary::formatMinutes(double(seconds) / 60.0);
}

QString AdminFormat::clientLine(const AdminUserRow& row)
{
    QString line = row.lastPlatform.value_or(dash);
    if (row.lastVersion)
        line += QStringLiteral(" · ") + *row.lastVersion;
    return line;
}

QString AdminFormat::topText(const std::optional<qint64>& topPercent)
{
    return topPercent ? QStringLiteral("Top %1%").arg(*topPercent) : dash;
}

QString AdminFormat::summaryLine(
    qsizetype users, const std::optional<AdminUsage>& usage, const std::optional<QDateTime>& generatedAt)
{
    // Zero takes the plural: "0 utenti".
    QStringList parts { users == 1 ? QStringLiteral("1 utente") : QStringLiteral("%1 utenti").arg(users) };
    // The first arg call fills %1 to %3 together, which leaves %4 for the count.
    if (usage && usage->activeUsers >= 1)
        parts.append(QStringLiteral("uso: mediana %1 · p90 %2 · p99 %3 su %4 attivi")
                         .arg(secondsAsMinutes(usage->p50Seconds), secondsAsMinutes(usage->p90Seconds),
                             secondsAsMinutes(usage->p99Seconds))
                         .arg(usage->activeUsers));
    if (generatedAt)
        parts.append(QStringLiteral("aggiornato ") + mediumDateTime(*generatedAt));
    return parts.join(QStringLiteral(" · "));
}
