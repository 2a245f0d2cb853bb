#include "AdminSeed.h"
#include "admin/AdminCheck.h"
#include "admin/AdminClient.h"
#include "support/StandInServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

const QString adminEmail = QStringLiteral("admin@quenvale.app");

// The whole address must match after trimming and lower-casing: extra characters at either end or
// a different domain ending are refused, and so is text that trims to nothing.
TEST(AdminCheck, OnlyTheBuiltInAddressesTrimmedAndLowerCased)
{
    EXPECT_FALSE(isAdminEmail(std::nullopt));
    EXPECT_FALSE(isAdminEmail(QStringLiteral(" \n")));
    EXPECT_TRUE(isAdminEmail(QStringLiteral("ADMIN@Quenvale.app\n")));
    EXPECT_FALSE(isAdminEmail(QStringLiteral("xadmin@quenvale.app")));
    EXPECT_FALSE(isAdminEmail(QStringLiteral("admin@quenvale.app.evil")));
    EXPECT_FALSE(isAdminEmail(QStringLiteral("admin@quenvale.com")));
}

TEST(AdminDecode, KeysPresenceAndTypes)
{
    QString error;
    // Left without its closing brace so that the body below can add name and top_percent to the
    // same user.
    const QByteArray row = R"({"id":"u1","email":"a@b.c","dictationsTotal":1,"secondsTotal":2,"daysActive":3)";
    // generated_at fills generatedAt; "usage": null and a null name give none.
    auto overview = AdminDecode::overview(
        R"({"users":[)" + row + R"(,"name":null,"top_percent":0}],"count":1,"usage":null,"generated_at":1.7e12})",
        &error);
    ASSERT_TRUE(overview) << error.toStdString();
    EXPECT_FALSE(overview->usage);
    EXPECT_FALSE(overview->users[0].name);
    // Zero is a value here, distinct from the missing one that an absent key would give.
    EXPECT_EQ(overview->users[0].topPercent, 0);
    EXPECT_DOUBLE_EQ(overview->generatedAt, 1.7e12);
    overview = AdminDecode::overview(
        R"({"users":[],"count":0,"usage":{"active_users":3,"p50_seconds":1,"p90Seconds":2,"p99_seconds":4},"generatedAt":5})",
        &error);
    ASSERT_TRUE(overview) << error.toStdString();
    // Snake case and camel case mix within one object: p90Seconds stands next to p50_seconds, and
    // both are read. The fields compare as active users, then p50, p90 and p99.
    EXPECT_EQ(overview->usage, (AdminUsage { 3, 1, 2, 4 }));

    // Each body breaks one rule: a user without email, null for a required number, a fraction
    // where a whole number is needed, a count given as text, no generatedAt, an array at the top,
    // and text that is not JSON.
    const QByteArray failing[] = {
        R"({"users":[{"id":"u1","dictationsTotal":1,"secondsTotal":2,"daysActive":3}],"count":1,"generatedAt":5})",
        R"({"users":[{"id":"u1","email":"a","dictationsTotal":null,"secondsTotal":2,"daysActive":3}],"count":1,"generatedAt":5})",
        R"({"users":[{"id":"u1","email":"a","dictationsTotal":1.5,"secondsTotal":2,"daysActive":3}],"count":1,"generatedAt":5})",
        R"({"users":[],"count":"1","generatedAt":5})",
        R"({"users":[],"count":1})",
        R"([1,2])",
        "non json",
    };
    for (const QByteArray& body : failing) {
        EXPECT_FALSE(AdminDecode::overview(body, &error)) << body.constData();
        EXPECT_FALSE(error.isEmpty());
    }

    const QByteArray insights
        = R"({"totals":{"sessions":1,"withReward":0,"rewardReadablePct":0},"byVersion":[],)"
          R"("byApp":[],"problematicTerms":[{"from":"perche","to":"perché","count":2,"users":1}],"userFixes":[]})";
    const auto decoded = AdminDecode::insights(insights, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    // The totals above carry no avgEditRatio, which is allowed and decodes as no value.
    EXPECT_FALSE(decoded->totals.avgEditRatio);
    EXPECT_EQ(decoded->problematicTerms[0].identity(), QStringLiteral("perche→perché"));
    // The insights keys are exact: by_version does not fill byVersion.
    QByteArray snake = insights;
    // Nothing else in the body changes, so the failure must come from this key, and the error has
    // to name it.
    snake.replace("byVersion", "by_version");
    EXPECT_FALSE(AdminDecode::insights(snake, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("byVersion")));

    // Snake case is accepted here, unlike in the insights, and the key \"final\" fills finalText.
    // The session gives few fields; those left out do not make decoding fail.
    const auto sessions = AdminDecode::userSessions(
        R"({"user_id":"u1","count":1,"consent":true,"sessions":[{"ts":"x","final":"ciao","edit_ratio":0.5}]})", &error);
    ASSERT_TRUE(sessions) << error.toStdString();
    EXPECT_EQ(sessions->sessions[0].finalText, QStringLiteral("ciao"));
    EXPECT_EQ(sessions->sessions[0].editRatio, 0.5);
}

// Underscores at either end stay, while those between words go and the next word gets a capital:
// _private_key_ becomes _privateKey_. The first word is lower-cased, so LAST_SEEN_AT gives
// lastSeenAt. A key made of underscores alone comes back unchanged.
TEST(AdminDecode, SnakeCaseConversion)
{
    const std::pair<const char*, const char*> cases[]
        = { { "generated_at", "generatedAt" }, { "p50_seconds", "p50Seconds" }, { "LAST_SEEN_AT", "lastSeenAt" },
              { "_private_key_", "_privateKey_" }, { "plain", "plain" }, { "__", "__" } };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(AdminDecode::camelCaseKey(QString::fromLatin1(key)), QString::fromLatin1(expected)) << key;
}

// The admin and developer texts agree in these four cases, so one table checks both. Just the
// server text shows the HTTP code it was given; network and unexpected errors show their message
// instead.
TEST(AdminErrorText, EveryCase)
{
    const std::pair<AdminError, const char*> cases[] = {
        { { AdminError::Case::server, 204 }, "Errore del server (HTTP 204). Riprova più tardi." },
        { { AdminError::Case::network, 0, QStringLiteral("connessione rifiutata") },
            "Problema di rete: connessione rifiutata" },
        { { AdminError::Case::unauthorized }, "Sessione scaduta (401). Rifai l'accesso e riprova." },
        { { AdminError::Case::unexpected, 0, QStringLiteral("boh") }, "Errore imprevisto: boh" },
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(adminErrorText(error), QString::fromUtf8(text));
        EXPECT_EQ(developerErrorText(error), QString::fromUtf8(text));
    }
    // The forbidden case is where the two texts differ: the admin version adds that the dashboard
    // is reserved.
    EXPECT_EQ(adminErrorText({ AdminError::Case::forbidden }),
        QStringLiteral("Questo account non è admin: il server ha negato l'accesso (403). La dashboard è riservata "
                       "all'account amministratore."));
    EXPECT_EQ(developerErrorText({ AdminError::Case::forbidden }),
        QStringLiteral("Questo account non è admin: il server ha negato l'accesso (403)."));
}

TEST(AdminClient, StatusesHeadersAndTheEncodedUserId)
{
    StandInServer server;
    // The handler reads this by reference, so one route can give a different status for each
    // fetch. The fetches block, so the value changes between requests and not during one.
    int status = 204;
    // A 302 without a place to go reaches the client as it is.
    server.get("/api/admin/overview",
        [&status](const httplib::Request&, httplib::Response& response) { response.status = status; });
    server.get(
        "/api/sync/insights", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
    server.get("/api/admin/user-sessions", [](const httplib::Request& request, httplib::Response& response) {
        respondJson(response,
            QByteArray(R"({"userId":")") + request.get_param_value("userId").c_str()
                + R"(","count":0,"consent":false,"sessions":[]})");
    });
    ASSERT_TRUE(server.start());
    // One base ends in a slash and the other does not; the path checks below expect a single slash
    // in both cases.
    const AdminClient::Bases bases { QUrl(server.baseUrl()), QUrl(server.baseUrl() + QStringLiteral("/")) };
    // A 204 counts as a server error too, although it is a success status: it brings no overview
    // to decode.
    for (int code : { 204, 302, 500 }) {
        status = code;
        const auto outcome = AdminClient::fetchAdminOverview(bases, QStringLiteral("tok"));
        ASSERT_TRUE(std::holds_alternative<AdminError>(outcome)) << code;
        EXPECT_EQ(std::get<AdminError>(outcome), (AdminError { AdminError::Case::server, code })) << code;
    }
    EXPECT_EQ(std::get<AdminError>(AdminClient::fetchAdminInsights(bases, QStringLiteral("tok"))).status, 500);

    // The space, plus, ampersand and accent each need encoding. A bare & would end the value at
    // \"utente con spazi+e\", and a bare + would arrive as a space. The handler echoes what it
    // decoded, so equality proves the round trip.
    const QString odd = QStringLiteral("utente con spazi+e&altro=sì");
    const auto sessions = AdminClient::fetchAdminUserSessions(bases, odd, QStringLiteral("tok"));
    ASSERT_TRUE(std::holds_alternative<AdminUserSessionsResponse>(sessions));
    EXPECT_EQ(std::get<AdminUserSessionsResponse>(sessions).userId, odd);

    const auto received = server.received();
    // The order is fixed by the calls above: three overviews at 0 to 2, insights at 3, user
    // sessions at 4. The assertion guards the indexing that follows.
    ASSERT_GE(received.size(), 5);
    const auto& overview = received[0];
    EXPECT_EQ(overview.headers.value("authorization"), "Bearer tok");
    EXPECT_FALSE(overview.headers.value("x-qv-version").isEmpty());
    EXPECT_EQ(overview.headers.value("x-qv-platform"), "linux");
    // Insights requests go without the two x-qv headers that the overview sends.
    const auto& insights = received[3];
    EXPECT_EQ(insights.path, "/api/sync/insights");
    EXPECT_FALSE(insights.headers.contains("x-qv-version"));
    EXPECT_FALSE(insights.headers.contains("x-qv-platform"));
    EXPECT_EQ(received.last().path, "/api/admin/user-sessions");
}

TEST(AdminClient, ANetworkFailureNamesTheTransportsReason)
{
    StandInServer server;
    ASSERT_TRUE(server.start());
    // The address is taken while the server is up; after stop() nobody listens there, so the
    // connection fails without any HTTP status.
    const QUrl gone(server.baseUrl());
    server.stop();
    const auto outcome = AdminClient::fetchAdminInsights({ gone, gone }, QStringLiteral("tok"));
    ASSERT_TRUE(std::holds_alternative<AdminError>(outcome));
    const AdminError error = std::get<AdminError>(outcome);
    EXPECT_EQ(error.kind, AdminError::Case::network);
    EXPECT_TRUE(adminErrorText(error).startsWith(QStringLiteral("Problema di rete: ")));
    // Longer than the prefix alone, so a reason really follows it. The reason's wording is left
    // open because it comes from the transport.
    EXPECT_GT(adminErrorText(error).size(), QStringLiteral("Problema di rete: ").size());
}

// Starts a backend for each test and leaves one administrator signed in. The steps depend on each
// other: the account must exist before it can be made administrator, and a failed assertion in
// SetUp keeps the test body from running.
class AdminClientAgainstTheBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        // The token is issued before the rights are granted, and the tests go on using it, so the
        // backend has to apply the grant to a token already given out.
        adminToken = backend.signUp(adminEmail);
        ASSERT_FALSE(adminToken.isEmpty());
        ASSERT_TRUE(backend.grantAdministrator(adminEmail));
        // One process serves both roles, so the two bases are the same.
        bases = { backend.baseUrl(), backend.baseUrl() };
    }
    BackendProcess backend;
    QString adminToken;
    AdminClient::Bases bases;
};

TEST_F(AdminClientAgainstTheBackend, TheDecodedRecordsMatchWhatWasSeeded)
{
    AdminSeed seed;
    QString error;
    ASSERT_TRUE(seed.fill(backend, 50, 25, 200, &error)) << error.toStdString();
    // 25 accounts with 200 sessions each give 5000; the other 25 have none.
    ASSERT_EQ(seed.sessions, 5000);

    const auto overview = AdminClient::fetchAdminOverview(bases, adminToken);
    // The message is built just when the assertion fails, which is when the result holds an error
    // for std::get to take.
    ASSERT_TRUE(std::holds_alternative<AdminOverviewResponse>(overview))
        << adminErrorText(std::get<AdminError>(overview)).toStdString();
    const auto& response = std::get<AdminOverviewResponse>(overview);
    // The 50 seeded accounts plus the administrator.
    EXPECT_EQ(response.users.size(), 51);
    for (const SeededUser& user : seed.users) {
        // Rows are looked up by id, so the test does not depend on the order the backend returns.
        const auto row = std::find_if(
            response.users.begin(), response.users.end(), [&user](const AdminUserRow& r) { return r.id == user.id; });
        ASSERT_NE(row, response.users.end());
        EXPECT_EQ(row->email, user.email);
        EXPECT_EQ(row->dictationsTotal, user.dictations);
        EXPECT_EQ(row->secondsTotal, user.seconds);
        EXPECT_EQ(row->lastPlatform.value_or(QString()), user.platform);
    }
    ASSERT_TRUE(response.usage);
    // Leaving out every third of 50 accounts removes 16. The administrator has not dictated either
    // and is not counted.
    EXPECT_EQ(response.usage->activeUsers, 34); // every third account never dictated

    const auto insights = AdminClient::fetchAdminInsights(bases, adminToken);
    ASSERT_TRUE(std::holds_alternative<AdminInsights>(insights));
    EXPECT_EQ(std::get<AdminInsights>(insights).totals.sessions, 5000);
    // Half of the seeded sessions carry a reward signal.
    EXPECT_EQ(std::get<AdminInsights>(insights).totals.withReward, 2500);
    // value(0) gives a default term if the list is empty, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(std::get<AdminInsights>(insights).problematicTerms.value(0).identity(), QStringLiteral("perche→perché"));

    const auto sessions = AdminClient::fetchAdminUserSessions(bases, seed.users[0].id, adminToken);
    ASSERT_TRUE(std::holds_alternative<AdminUserSessionsResponse>(sessions));
    EXPECT_EQ(std::get<AdminUserSessionsResponse>(sessions).sessions.size(), 200);
    EXPECT_TRUE(std::get<AdminUserSessionsResponse>(sessions).consent);
    EXPECT_EQ(std::get<AdminUserSessionsResponse>(sessions).sessions[0].editRatio, 0.1);
}

// Separates two refusals: a valid token without administrator rights is forbidden, while a token
// the backend does not know is unauthorized. The last call also uses a made-up user id, and the
// bad token must decide the answer.
TEST_F(AdminClientAgainstTheBackend, AnOrdinaryAccountIsForbiddenAndAStaleTokenUnauthorized)
{
    const QString ordinary = backend.signUp(QStringLiteral("utente@example.com"));
    EXPECT_EQ(std::get<AdminError>(AdminClient::fetchAdminOverview(bases, ordinary)).kind, AdminError::Case::forbidden);
    EXPECT_EQ(std::get<AdminError>(AdminClient::fetchAdminInsights(bases, ordinary)).kind, AdminError::Case::forbidden);
    EXPECT_EQ(
        std::get<AdminError>(AdminClient::fetchAdminUserSessions(bases, QStringLiteral("x"), QStringLiteral("scaduto")))
            .kind,
        AdminError::Case::unauthorized);
}

} // namespace
