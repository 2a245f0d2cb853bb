/*
 * Starts a backend process, signs accounts up and calls its admin routes over HTTP, comparing
 * status codes and JSON with what was sent. The fixture leaves one running backend with one
 * administrator; tests that need figures add ordinary accounts through AdminSeed, which keeps the
 * values it reported. The role tests also stop and restart the same BackendProcess, relying on its
 * accounts and tokens outliving the restart.
 */
#include "AdminSeed.h"

#include <QJsonArray>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString adminEmail = QStringLiteral("admin@quenvale.app");

class AdminRoutesTest : public ::testing::Test {
protected:
    // The order matters: the role can be given only to an account that exists, so the sign-up
    // comes before the grant.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        adminToken = backend.signUp(adminEmail);
        ASSERT_FALSE(adminToken.isEmpty());
        ASSERT_TRUE(backend.grantAdministrator(adminEmail));
    }

    BackendProcess backend;
    QString adminToken;
};

TEST_F(AdminRoutesTest, OnlyTheAdministratorReadsTheAdminRoutes)
{
    const QString ordinary = backend.signUp(QStringLiteral("utente@example.com"));
    // A valid token without the role gets 403; no token or an unknown one gets 401. No user has
    // the id x, so 403 instead of 404 shows that the role is judged before the user is looked up.
    for (const char* path : { "/api/admin/overview", "/api/sync/insights", "/api/admin/user-sessions?userId=x" }) {
        EXPECT_EQ(callBackend(backend, "GET", QString::fromLatin1(path), ordinary).status, 403) << path;
        EXPECT_EQ(callBackend(backend, "GET", QString::fromLatin1(path)).status, 401) << path;
        EXPECT_EQ(callBackend(backend, "GET", QString::fromLatin1(path), QStringLiteral("sconosciuto")).status, 401);
    }
    EXPECT_EQ(callBackend(backend, "GET", QStringLiteral("/api/admin/overview"), adminToken).status, 200);
}

// Naming an address gives nothing to whoever signs it up later, in any spelling: only an account that
// exists when the operator names it becomes an administrator.
TEST(AdminRole, OnlyAnAccountThatExistsWhenNamedGetsTheRole)
{
    BackendProcess backend;
    // The option has to be set before start(), so this test makes its own backend instead of using
    // the fixture's.
    backend.setExtraArguments({ QStringLiteral("--admin"), QStringLiteral("boss@example.com") });
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    EXPECT_FALSE(backend.grantAdministrator(QStringLiteral("boss@example.com"))) << "no such account yet";
    const QString later = backend.signUp(QStringLiteral(" BOSS@example.com "));
    ASSERT_FALSE(later.isEmpty());
    EXPECT_EQ(callBackend(backend, "GET", QStringLiteral("/api/admin/overview"), later).status, 403)
        << "a later sign-up of the named address became an administrator";

    const QString other = backend.signUp(QStringLiteral("other@example.com"));
    EXPECT_EQ(callBackend(backend, "GET", QStringLiteral("/api/admin/overview"), other).status, 403);
    ASSERT_TRUE(backend.grantAdministrator(QStringLiteral(" OTHER@Example.com ")));
    // The token was issued before the grant and works right after it, without a new sign-in.
    EXPECT_EQ(callBackend(backend, "GET", QStringLiteral("/api/admin/overview"), other).status, 200);

    // Started again while the account exists, the option gives it the role.
    backend.stop();
    // The extra arguments are still set, and the plain spelling in them now finds the account
    // signed up with spaces and capitals.
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    EXPECT_EQ(callBackend(backend, "GET", QStringLiteral("/api/admin/overview"), later).status, 200);
}

TEST_F(AdminRoutesTest, TheRoleIsKeptInTheDatabaseAfterARestartWithoutTheOption)
{
    ASSERT_EQ(callBackend(backend, "GET", QStringLiteral("/api/admin/overview"), adminToken).status, 200);
    backend.stop();
    backend.setExtraArguments({});
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    EXPECT_EQ(callBackend(backend, "GET", QStringLiteral("/api/admin/overview"), adminToken).status, 200);
}

TEST_F(AdminRoutesTest, TheOverviewAddsUpEachAccountsReports)
{
    AdminSeed seed;
    QString error;
    // Six accounts, of which numbers 2 and 5 send no usage report: four are active, and the
    // administrator makes the seventh row.
    ASSERT_TRUE(seed.fill(backend, 6, 2, 4, &error)) << error.toStdString();
    const BackendReply reply = callBackend(backend, "GET", QStringLiteral("/api/admin/overview"), adminToken);
    ASSERT_EQ(reply.status, 200);
    const QJsonArray rows = reply.body.value(QStringLiteral("users")).toArray();
    ASSERT_EQ(rows.size(), 7); // the administrator too
    ASSERT_EQ(reply.body.value(QStringLiteral("count")).toInt(), 7);
    int active = 0;
    for (const SeededUser& user : seed.users) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&user](const QJsonValue& value) {
            return value.toObject().value(QStringLiteral("id")).toString() == user.id;
        });
        ASSERT_NE(row, rows.end()) << user.email.toStdString();
        const QJsonObject o = row->toObject();
        EXPECT_EQ(o.value(QStringLiteral("email")).toString(), user.email);
        EXPECT_EQ(o.value(QStringLiteral("dictationsTotal")).toInteger(), user.dictations);
        EXPECT_EQ(o.value(QStringLiteral("secondsTotal")).toInteger(), user.seconds);
        EXPECT_EQ(o.value(QStringLiteral("daysActive")).toInt(), user.seconds > 0 ? 1 : 0);
        // The time is in milliseconds: 1.7e12 falls in November 2023, so a value in seconds would
        // fail here.
        EXPECT_GT(o.value(QStringLiteral("lastSeenAt")).toDouble(), 1.7e12); // the sign-up at least
        if (user.seconds > 0) {
            ++active;
            EXPECT_EQ(o.value(QStringLiteral("lastPlatform")).toString(), user.platform);
            EXPECT_EQ(o.value(QStringLiteral("lastVersion")).toString(), user.version);
            EXPECT_TRUE(o.contains(QStringLiteral("topPercent")));
        } else {
            // isNull() is false for a missing key, so lastPlatform must be present and null, while
            // topPercent must be left out altogether.
            EXPECT_TRUE(o.value(QStringLiteral("lastPlatform")).isNull());
            EXPECT_FALSE(o.contains(QStringLiteral("topPercent")));
        }
    }
    EXPECT_EQ(
        reply.body.value(QStringLiteral("usage")).toObject().value(QStringLiteral("activeUsers")).toInt(), active);
}

TEST_F(AdminRoutesTest, OneUsersSessionsAndTheInsightsComeFromTheSyncedSessions)
{
    AdminSeed seed;
    QString error;
    // Only the first of the three accounts syncs sessions, six of them; the other two have none.
    ASSERT_TRUE(seed.fill(backend, 3, 1, 6, &error)) << error.toStdString();
    const SeededUser& sharing = seed.users[0];
    const BackendReply sessions = callBackend(backend, "GET",
        QStringLiteral("/api/admin/user-sessions?userId=") + QString::fromLatin1(QUrl::toPercentEncoding(sharing.id)),
        adminToken);
    ASSERT_EQ(sessions.status, 200);
    EXPECT_EQ(sessions.body.value(QStringLiteral("userId")).toString(), sharing.id);
    EXPECT_EQ(sessions.body.value(QStringLiteral("count")).toInt(), 6);
    EXPECT_TRUE(sessions.body.value(QStringLiteral("consent")).toBool());
    EXPECT_EQ(
        sessions.body.value(QStringLiteral("sessions")).toArray().first().toObject().value(QStringLiteral("final")),
        QStringLiteral("perché non funziona il cloud"));

    // A user who synced nothing is still a 200, with consent false; 404 is for an unknown id and
    // 400 for no id at all.
    const BackendReply quiet = callBackend(
        backend, "GET", QStringLiteral("/api/admin/user-sessions?userId=") + seed.users[1].id, adminToken);
    ASSERT_EQ(quiet.status, 200);
    EXPECT_FALSE(quiet.body.value(QStringLiteral("consent")).toBool());
    EXPECT_EQ(
        callBackend(backend, "GET", QStringLiteral("/api/admin/user-sessions?userId=nessuno"), adminToken).status, 404);
    EXPECT_EQ(callBackend(backend, "GET", QStringLiteral("/api/admin/user-sessions"), adminToken).status, 400);

    const BackendReply insights = callBackend(backend, "GET", QStringLiteral("/api/sync/insights"), adminToken);
    ASSERT_EQ(insights.status, 200);
    const QJsonObject totals = insights.body.value(QStringLiteral("totals")).toObject();
    EXPECT_EQ(totals.value(QStringLiteral("sessions")).toInt(), 6);
    // Sessions 0, 2 and 4 of the six carry a correction, hence 3.
    EXPECT_EQ(totals.value(QStringLiteral("withReward")).toInt(), 3);
    // All six sessions turn "perche" into "perché" and belong to one account: count 6, users 1.
    const QJsonObject term = insights.body.value(QStringLiteral("problematicTerms")).toArray().first().toObject();
    EXPECT_EQ(term.value(QStringLiteral("from")).toString(), QStringLiteral("perche"));
    EXPECT_EQ(term.value(QStringLiteral("count")).toInt(), 6);
    EXPECT_EQ(term.value(QStringLiteral("users")).toInt(), 1);
}

} // namespace
