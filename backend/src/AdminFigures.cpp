/*
 * Turns lists already read from the store into the JSON figures for administrators; nothing here
 * reads or writes a database. One entry point ranks users by dictated seconds and gives
 * percentiles of them. The other counts sessions in total, by version and by app, and collects
 * word changes: replacements compares two texts word by word, the pairs are tallied with the
 * accounts they came from, and termPairs sorts and cuts the tally.
 */
#include "AdminFigures.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVersionNumber>

#include <algorithm>
#include <cmath>

namespace {
// A session whose edit ratio is below this reads well enough to keep as it was inserted.
constexpr double kReadableBelow = 0.5;
// Applied after sorting, so the terms dropped are the least frequent ones.
constexpr qsizetype kMaxTerms = 50;

// Nearest-rank percentile of sorted values; 0 for none.
qint64 percentile(const QList<qint64>& sorted, int p)
{
    if (sorted.isEmpty())
        return 0;
    // Ranks count from 1, list positions from 0. For three values and p = 50 the rank is ceil(1.5)
    // = 2, the middle one at position 1. The clamp keeps p = 0, whose rank is 0, from reaching
    // before the list. The caller must pass the values sorted.
    const qsizetype rank = qsizetype(std::ceil(double(p) / 100.0 * double(sorted.size())));
    return sorted[std::clamp<qsizetype>(rank - 1, 0, sorted.size() - 1)];
}

QStringList words(const QString& text)
{
    // Splits at blanks, then strips punctuation and symbols from the ends of each word only:
    // "(Don't," becomes "don't", and "--" disappears. Changes of case or of punctuation around a
    // word therefore never count as a replacement.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression edges(QStringLiteral("^[\\p{P}\\p{S}]+|[\\p{P}\\p{S}]+$"));
    QStringList result;
    for (QString word : text.split(blanks, Qt::SkipEmptyParts)) {
        word.remove(edges);
        if (!word.isEmpty())
            result.append(word.toLower());
    }
    return result;
}

int percentOf(qint64 part, qint64 whole)
{
    // Rounds to the nearest whole: 2 of 3 gives 67. An empty whole gives 0 instead of a division
    // by zero.
    return whole > 0 ? int(std::lround(100.0 * double(part) / double(whole))) : 0;
}

// How often a replacement occurred and in whose sessions. One user with the same change five times
// gives a count of 5 but one user.
struct TermCount {
    qint64 count = 0;
    QSet<QString> users;
};

QJsonArray termPairs(const QHash<std::pair<QString, QString>, TermCount>& counts)
{
    QList<std::pair<std::pair<QString, QString>, TermCount>> sorted;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        sorted.append({ it.key(), it.value() });
    // More occurrences first, then more distinct users, then the words themselves. The last rule
    // leaves no ties, so the order does not depend on the hash's own, which can differ from run to
    // run.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.second.count != b.second.count)
            return a.second.count > b.second.count;
        if (a.second.users.size() != b.second.users.size())
            return a.second.users.size() > b.second.users.size();
        return a.first < b.first;
    });
    QJsonArray result;
    for (qsizetype i = 0; i < std::min(kMaxTerms, sorted.size()); ++i)
        result.append(QJsonObject { { QStringLiteral("from"), sorted[i].first.first },
            { QStringLiteral("to"), sorted[i].first.second }, { QStringLiteral("count"), sorted[i].second.count },
            { QStringLiteral("users"), qint64(sorted[i].second.users.size()) } });
    return result;
}

std::optional<QString> text(const QJsonObject& body, const char* key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}
} // namespace

QJsonObject AdminFigures::overview(const QList<UserTotals>& users, qint64 generatedAtMs)
{
    // Users without any dictated time are left out, so the percentiles and ranks describe only
    // those who dictated and are not pulled towards 0 by the others.
    QList<qint64> active;
    for (const UserTotals& user : users)
        if (user.seconds > 0)
            active.append(user.seconds);
    std::sort(active.begin(), active.end());
    const auto optionalText
        = [](const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null); };
    QJsonArray rows;
    for (const UserTotals& user : users) {
        // Stored times are in seconds and the answer's in milliseconds, hence the factors of 1000;
        // generatedAtMs comes in milliseconds already. Missing values stay in the row as null, so
        // every row has these keys.
        QJsonObject row { { QStringLiteral("id"), user.id }, { QStringLiteral("email"), user.email },
            { QStringLiteral("name"), optionalText(user.name) }, { QStringLiteral("createdAt"), user.createdAt * 1000 },
            { QStringLiteral("lastSeenAt"),
                user.lastSeenAt ? QJsonValue(*user.lastSeenAt * 1000) : QJsonValue(QJsonValue::Null) },
            { QStringLiteral("lastVersion"), optionalText(user.lastVersion) },
            { QStringLiteral("lastPlatform"), optionalText(user.lastPlatform) },
            { QStringLiteral("dictationsTotal"), user.dictations }, { QStringLiteral("secondsTotal"), user.seconds },
            { QStringLiteral("daysActive"), user.daysActive },
            { QStringLiteral("lastPingDay"), optionalText(user.lastPingDay) } };
        // A user without dictated time gets no topPercent key at all, since such a user is not in
        // the sorted list.
        if (user.seconds > 0) {
            // Rank 1 is the heaviest user: "top 2%" means among the 2% who dictate most.
            const qsizetype above = active.end() - std::upper_bound(active.begin(), active.end(), user.seconds);
            // Only users with strictly more seconds count as above, so equal users share a rank.
            // With 10, 20, 20 and 40 seconds, the user at 40 gets 100 * 1 / 4 = 25, and both at 20
            // have one above them and get 100 * 2 / 4 = 50.
            row.insert(QStringLiteral("topPercent"),
                std::max(1, int(std::ceil(100.0 * double(above + 1) / double(active.size())))));
        }
        rows.append(row);
    }
    return { { QStringLiteral("users"), rows }, { QStringLiteral("count"), qint64(users.size()) },
        { QStringLiteral("usage"),
            QJsonObject { { QStringLiteral("activeUsers"), qint64(active.size()) },
                { QStringLiteral("p50Seconds"), percentile(active, 50) },
                { QStringLiteral("p90Seconds"), percentile(active, 90) },
                { QStringLiteral("p99Seconds"), percentile(active, 99) } } },
        { QStringLiteral("generatedAt"), generatedAtMs } };
}

QList<std::pair<QString, QString>> AdminFigures::replacements(const QString& before, const QString& after)
{
    const QStringList a = words(before);
    const QStringList b = words(after);
    // Longest common subsequence of words; what lies between its matches was replaced.
    QList<QList<int>> lcs(a.size() + 1, QList<int>(b.size() + 1, 0));
    // lcs[i][j] is the length of the longest common run of words, gaps allowed, in a from i on and
    // b from j on. It is filled from the end because each cell needs its neighbours at i + 1 and j
    // + 1; the extra row and column of zeros stand for a used-up text. Time and memory grow with
    // the product of the two word counts.
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    QList<std::pair<QString, QString>> result;
    QStringList removed;
    QStringList added;
    // Turns the words gathered since the last match into pairs. Words only removed or only added
    // give none. Equal numbers are paired in order: "jon smyth" against "john smith" gives jon to
    // john and smyth to smith. Unequal numbers become one phrase pair: "pie torch" against
    // "pytorch".
    const auto flush = [&] {
        if (!removed.isEmpty() && !added.isEmpty()) {
            if (removed.size() == added.size()) {
                for (qsizetype k = 0; k < removed.size(); ++k)
                    result.append({ removed[k], added[k] });
            } else {
                result.append({ removed.join(u' '), added.join(u' ') });
            }
        }
        removed.clear();
        added.clear();
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            flush();
            ++i;
            ++j;
        } else if (j >= b.size() || (i < a.size() && lcs[i + 1][j] >= lcs[i][j + 1])) {
            // Drops the word of the first text when that keeps at least as long a common rest, or
            // when the second text is used up. The size tests come before the table is read, which
            // keeps both indexes inside it.
            removed.append(a[i++]);
        } else {
            added.append(b[j++]);
        }
    }
    // Differing words at the very end have no match after them to trigger this.
    flush();
    return result;
}

QJsonObject AdminFigures::insights(const QList<StoredSession>& sessions)
{
    // The ratio sum and the readable count cover only sessions with a numeric edit ratio, so they
    // are divided by rewarded and not by sessions.
    struct Group {
        qint64 sessions = 0;
        qint64 rewarded = 0;
        qint64 readable = 0;
        double ratioSum = 0;
    };
    Group total;
    QHash<QString, Group> versions;
    QHash<QString, Group> apps;
    QHash<std::pair<QString, QString>, TermCount> problematic;
    QHash<std::pair<QString, QString>, TermCount> fixes;
    for (const StoredSession& session : sessions) {
        const QJsonValue ratioValue = session.body.value(QStringLiteral("edit_ratio"));
        const std::optional<double> ratio
            = ratioValue.isDouble() ? std::optional<double>(ratioValue.toDouble()) : std::nullopt;
        // A session without a version is counted under an empty name, one without an app only in
        // the other groups. The pointers lead into the hashes, so nothing may be inserted into
        // versions or apps until the loop over groups is done.
        QList<Group*> groups { &total, &versions[text(session.body, "appVersion").value_or(QString())] };
        if (const auto app = text(session.body, "app"); app && !app->isEmpty())
            groups.append(&apps[*app]);
        for (Group* group : groups) {
            ++group->sessions;
            if (ratio) {
                ++group->rewarded;
                group->ratioSum += *ratio;
                // The bound itself is outside: a ratio of 0.5 does not count as readable.
                if (*ratio < kReadableBelow)
                    ++group->readable;
            }
        }
        const QString raw = text(session.body, "raw").value_or(QString());
        const QString finalText = text(session.body, "final").value_or(QString());
        // A missing raw or final text was read as empty, and an empty side yields no pairs, so
        // such a session adds nothing here.
        for (const auto& pair : replacements(raw, finalText)) {
            ++problematic[pair].count;
            problematic[pair].users.insert(session.accountId);
        }
        // Compared with the final text and not the raw one, so only what was changed after the
        // final text is counted.
        if (const auto corrected = text(session.body, "corrected"))
            for (const auto& pair : replacements(finalText, *corrected)) {
                ++fixes[pair].count;
                fixes[pair].users.insert(session.accountId);
            }
    }
    // Divides without a check, so each caller first makes sure that rewarded is above 0.
    const auto average = [](const Group& group) { return group.ratioSum / double(group.rewarded); };
    QJsonObject totals { { QStringLiteral("sessions"), total.sessions },
        { QStringLiteral("withReward"), total.rewarded },
        { QStringLiteral("rewardReadablePct"), percentOf(total.readable, total.rewarded) } };
    totals.insert(
        QStringLiteral("avgEditRatio"), total.rewarded > 0 ? QJsonValue(average(total)) : QJsonValue(QJsonValue::Null));

    // Versions newest first; only those with a reward signal have a mean to show.
    QStringList versionNames;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        if (it.value().rewarded > 0)
            versionNames.append(it.key());
    std::sort(versionNames.begin(), versionNames.end(), [](const QString& x, const QString& y) {
        // Compared as numbers, so 1.10 comes before 1.9, which a text comparison would turn round.
        // Names whose numbers are equal fall back to descending text order, which keeps the order
        // fixed.
        const int order = QVersionNumber::compare(QVersionNumber::fromString(x), QVersionNumber::fromString(y));
        return order != 0 ? order > 0 : x > y;
    });
    QJsonArray byVersion;
    for (const QString& version : versionNames)
        byVersion.append(QJsonObject { { QStringLiteral("version"), version },
            { QStringLiteral("sessions"), versions[version].sessions },
            { QStringLiteral("avgEditRatio"), average(versions[version]) } });

    QStringList appNames = apps.keys();
    // Busiest app first, equal ones by name. Unlike the versions, apps without any edit ratio stay
    // in the list.
    std::sort(appNames.begin(), appNames.end(), [&apps](const QString& x, const QString& y) {
        return apps[x].sessions != apps[y].sessions ? apps[x].sessions > apps[y].sessions : x < y;
    });
    QJsonArray byApp;
    for (const QString& app : appNames) {
        const Group& group = apps[app];
        QJsonObject row { { QStringLiteral("app"), app }, { QStringLiteral("sessions"), group.sessions },
            { QStringLiteral("readablePct"), percentOf(group.readable, group.rewarded) } };
        // Without a ratio the key is left out, whereas the totals carry null. readablePct is then
        // 0 through percentOf, so only the missing mean tells "nothing measured" from "nothing
        // readable".
        if (group.rewarded > 0)
            row.insert(QStringLiteral("avgEditRatio"), average(group));
        byApp.append(row);
    }
    return { { QStringLiteral("totals"), totals }, { QStringLiteral("byVersion"), byVersion },
        { QStringLiteral("byApp"), byApp }, { QStringLiteral("problematicTerms"), termPairs(problematic) },
        { QStringLiteral("userFixes"), termPairs(fixes) } };
}
