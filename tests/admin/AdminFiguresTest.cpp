/*
 * Checks the reference calculations behind the admin figures on inputs small enough to work out by
 * hand. One test turns per-user totals into percentiles and rankings, another pairs the words that
 * differ between two texts, and the last groups stored sessions and applies the same pairing to
 * them. Results are read back as JSON objects, so the tests also fix key names and whether a value
 * is absent or null.
 */
#include "AdminFigures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Sets just what the tests vary; the fields not assigned here keep their defaults.
AdminFigures::UserTotals user(const char* id, qint64 seconds)
{
    AdminFigures::UserTotals totals;
    totals.id = QString::fromLatin1(id);
    totals.email = totals.id + QStringLiteral("@example.com");
    totals.seconds = seconds;
    return totals;
}

TEST(AdminFigures, PercentilesAndTopPercentCountOnlyUsersWhoDictated)
{
    QList<AdminFigures::UserTotals> users;
    // Ten users with 60, 120 and so on up to 600 seconds.
    for (int i = 1; i <= 10; ++i)
        users.append(user(QByteArray::number(i).constData(), i * 60));
    users.append(user("quiet", 0));
    const QJsonObject overview = AdminFigures::overview(users, 1'700'000'000'000);
    const QJsonObject usage = overview.value(QStringLiteral("usage")).toObject();
    EXPECT_EQ(usage.value(QStringLiteral("activeUsers")).toInt(), 10);
    // By nearest rank among the ten who dictated: p50 is the 5th value, 300; p90 the 9th, 540; p99
    // rounds 9.9 up to the 10th, 600.
    EXPECT_EQ(usage.value(QStringLiteral("p50Seconds")).toInt(), 300);
    EXPECT_EQ(usage.value(QStringLiteral("p90Seconds")).toInt(), 540);
    EXPECT_EQ(usage.value(QStringLiteral("p99Seconds")).toInt(), 600);
    EXPECT_EQ(overview.value(QStringLiteral("count")).toInt(), 11);
    // Needs the 64-bit read, since this value does not fit in an int.
    EXPECT_EQ(overview.value(QStringLiteral("generatedAt")).toInteger(), 1'700'000'000'000);
    const QJsonArray rows = overview.value(QStringLiteral("users")).toArray();
    // Rows keep the input order. The heaviest user is 1st of 10, so 10 percent; the lightest is
    // 10th of 10, so 100.
    EXPECT_EQ(rows[9].toObject().value(QStringLiteral("topPercent")).toInt(), 10); // the heaviest
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("topPercent")).toInt(), 100); // the lightest
    EXPECT_FALSE(rows[10].toObject().contains(QStringLiteral("topPercent")));
    // The key must be present with a null value: a missing key reads as undefined, for which
    // isNull() is false. topPercent above is instead left out altogether.
    EXPECT_TRUE(rows[10].toObject().value(QStringLiteral("lastSeenAt")).isNull());
}

TEST(AdminFigures, ReplacementsPairChangedWordsAndPhrases)
{
    using Pairs = QList<std::pair<QString, QString>>;
    struct Case {
        const char* before;
        const char* after;
        Pairs expected;
    };
    // Case and punctuation alone make no pair. Neighbouring changed words join into one phrase, so
    // \"ghit hub\" maps to \"github\" as a whole. Text that was just added or removed has no
    // counterpart and gives nothing.
    const Case cases[] = {
        { "perche non va", "perché non va", { { QStringLiteral("perche"), QStringLiteral("perché") } } },
        { "Ciao, mondo.", "ciao mondo", {} },
        { "apri il ghit hub", "apri il github", { { QStringLiteral("ghit hub"), QStringLiteral("github") } } },
        { "uno due tre", "uno tre", {} }, // a removed word replaces nothing
        { "", "testo", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdminFigures::replacements(QString::fromUtf8(c.before), QString::fromUtf8(c.after)), c.expected)
            << c.before;
}

TEST(AdminFigures, InsightsGroupSessionsByVersionAndAppAndCountDistinctUsers)
{
    // Every session turns \"perche\" into \"perché\" between raw and final. A ratio also brings a
    // user correction from \"no\" to \"sì\"; without one, both keys are absent.
    const auto session = [](const char* account, const char* version, const char* app, std::optional<double> ratio) {
        QJsonObject body { { QStringLiteral("raw"), QStringLiteral("perche no") },
            { QStringLiteral("final"), QStringLiteral("perché no") },
            { QStringLiteral("appVersion"), QString::fromLatin1(version) } };
        if (app)
            body.insert(QStringLiteral("app"), QString::fromLatin1(app));
        if (ratio) {
            body.insert(QStringLiteral("edit_ratio"), *ratio);
            body.insert(QStringLiteral("corrected"), QStringLiteral("perché sì"));
        }
        return AdminFigures::StoredSession { QString::fromLatin1(account), body };
    };
    const QJsonObject insights
        = AdminFigures::insights({ session("a", "1.10.0", "Mail", 0.2), session("a", "1.9.0", "Mail", 0.8),
            session("b", "1.10.0", nullptr, std::nullopt), session("b", "1.9.0", "Firefox", std::nullopt) });
    const QJsonObject totals = insights.value(QStringLiteral("totals")).toObject();
    EXPECT_EQ(totals.value(QStringLiteral("sessions")).toInt(), 4);
    EXPECT_EQ(totals.value(QStringLiteral("withReward")).toInt(), 2);
    // Averaged over the two sessions that have a ratio: (0.2 + 0.8) / 2. Those two out of four
    // also give the 50 percent below.
    EXPECT_DOUBLE_EQ(totals.value(QStringLiteral("avgEditRatio")).toDouble(), 0.5);
    EXPECT_EQ(totals.value(QStringLiteral("rewardReadablePct")).toInt(), 50);
    const QJsonArray versions = insights.value(QStringLiteral("byVersion")).toArray();
    ASSERT_EQ(versions.size(), 2);
    // Both versions have two sessions, so the count does not separate them. A descending sort as
    // plain text would put 1.9.0 first.
    EXPECT_EQ(versions[0].toObject().value(QStringLiteral("version")).toString(), QStringLiteral("1.10.0"));
    EXPECT_EQ(versions[0].toObject().value(QStringLiteral("sessions")).toInt(), 2);
    const QJsonArray apps = insights.value(QStringLiteral("byApp")).toArray();
    // The session without an app forms no group, leaving Mail with two sessions and Firefox with
    // one.
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].toObject().value(QStringLiteral("app")).toString(), QStringLiteral("Mail"));
    EXPECT_FALSE(apps[1].toObject().contains(QStringLiteral("avgEditRatio"))); // Firefox: no reward signal
    const QJsonObject term = insights.value(QStringLiteral("problematicTerms")).toArray().first().toObject();
    EXPECT_EQ(term.value(QStringLiteral("from")).toString(), QStringLiteral("perche"));
    // Four sessions contain the term, but they come from two accounts, a and b.
    EXPECT_EQ(term.value(QStringLiteral("count")).toInt(), 4);
    EXPECT_EQ(term.value(QStringLiteral("users")).toInt(), 2);
    const QJsonObject fix = insights.value(QStringLiteral("userFixes")).toArray().first().toObject();
    EXPECT_EQ(fix.value(QStringLiteral("to")).toString(), QStringLiteral("sì"));
    // Both corrected sessions belong to account a, so two occurrences still count as one user.
    EXPECT_EQ(fix.value(QStringLiteral("users")).toInt(), 1);
}

} // namespace
