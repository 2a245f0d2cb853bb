#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// What the backend's admin endpoints answer, decoded once and read by both admin pages. Times are
// milliseconds since 1970 (UTC).

struct AdminUserRow {
    QString id;
    std::optional<QString> name;
    QString email;
    std::optional<double> createdAt;
    std::optional<double> lastSeenAt;
    std::optional<QString> lastVersion;
    std::optional<QString> lastPlatform;
    qint64 dictationsTotal = 0;
    qint64 secondsTotal = 0;
    qint64 daysActive = 0;
    std::optional<QString> lastPingDay;
    std::optional<qint64> topPercent;
    bool operator==(const AdminUserRow&) const = default;
};

struct AdminUsage {
    qint64 activeUsers = 0;
    qint64 p50Seconds = 0;
    qint64 p90Seconds = 0;
    qint64 p99Seconds = 0;
    bool operator==(const AdminUsage&) const = default;
};

struct AdminOverviewResponse {
    QList<AdminUserRow> users;
    qint64 count = 0;
    std::optional<AdminUsage> usage;
    double generatedAt = 0;
};

struct AdminInsights {
    struct Totals {
        qint64 sessions = 0;
        qint64 withReward = 0;
        std::optional<double> avgEditRatio;
        qint64 rewardReadablePct = 0;
    };
    struct VersionStat {
        QString version;
        qint64 sessions = 0;
        double avgEditRatio = 0;
    };
    struct AppStat {
        QString app;
        qint64 sessions = 0;
        qint64 readablePct = 0;
        std::optional<double> avgEditRatio;
    };
    struct TermPair {
        QString from;
        QString to;
        qint64 count = 0;
        qint64 users = 0;
        // "from→to": the pair's identity in lists.
        [[nodiscard]] QString identity() const { return from + QChar(0x2192) + to; }
    };
    Totals totals;
    QList<VersionStat> byVersion;
    QList<AppStat> byApp;
    QList<TermPair> problematicTerms;
    QList<TermPair> userFixes;
};

struct AdminSession {
    std::optional<QString> ts;
    std::optional<QString> raw;
    std::optional<QString> finalText; // "final"
    std::optional<QString> app;
    std::optional<QString> appVersion;
    std::optional<double> editRatio;
    std::optional<QString> corrected;
};

struct AdminUserSessionsResponse {
    QString userId;
    qint64 count = 0;
    bool consent = false;
    QList<AdminSession> sessions;
};

// Decoding: a required field must be present, not null and of its JSON type, or the whole answer fails
// with a message in *error; an optional field absent or null gives none. The overview and the user
// sessions match snake_case keys too (generated_at fills generatedAt); the insights keys must be exact.
namespace AdminDecode {
[[nodiscard]] std::optional<AdminOverviewResponse> overview(const QByteArray& body, QString* error);
[[nodiscard]] std::optional<AdminInsights> insights(const QByteArray& body, QString* error);
[[nodiscard]] std::optional<AdminUserSessionsResponse> userSessions(const QByteArray& body, QString* error);
// "generated_at" -> "generatedAt"; leading and trailing underscores stay; a key without one as it is.
[[nodiscard]] QString camelCaseKey(const QString& key);
} // namespace AdminDecode
