#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The figures of the admin endpoints, computed from rows already read from the database, so they can
// be checked without a server.
namespace AdminFigures {

// One account with what its usage reports, sessions and sign-ins add up to. Times in seconds since 1970.
struct UserTotals {
    QString id;
    QString email;
    std::optional<QString> name;
    qint64 createdAt = 0;
    std::optional<qint64> lastSeenAt;
    std::optional<QString> lastVersion;
    std::optional<QString> lastPlatform;
    qint64 dictations = 0;
    qint64 seconds = 0;
    qint64 daysActive = 0;
    std::optional<QString> lastPingDay;
};

// One stored synced session of an account (its body as sent).
struct StoredSession {
    QString accountId;
    QJsonObject body;
};

// {"users", "count", "usage", "generatedAt"}: the users in the given order, each with its usage
// percentile ("topPercent", absent for a user without any dictated second); "usage" holds the
// nearest-rank 50th, 90th and 99th percentiles of seconds over the active users.
[[nodiscard]] QJsonObject overview(const QList<UserTotals>& users, qint64 generatedAtMs);

// The recognition-quality insights over every stored session: a session carries a reward signal when
// it has an edit ratio, and is readable when that ratio is below one half.
[[nodiscard]] QJsonObject insights(const QList<StoredSession>& sessions);

// The word replacements that turn one text into another, each as (from, to); words compare without
// case and surrounding punctuation. Runs of changed words of unequal length form one phrase pair.
[[nodiscard]] QList<std::pair<QString, QString>> replacements(const QString& before, const QString& after);

} // namespace AdminFigures
