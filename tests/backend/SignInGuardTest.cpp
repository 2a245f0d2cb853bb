// Guessing passwords, on each road that checks one, and an assistant's access that its user ends.
#include "BackendCalls.h"
#include "LoopbackExchange.h"
#include "SignInFormFields.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The PKCE secret shared by two steps: authorize() sends only its SHA-256 digest, and
// assistantToken() later shows the string itself, so both must use this same constant. PKCE asks
// for 43 to 128 characters; this has 54.
const QString kVerifier = QStringLiteral("verificatore-lungo-abbastanza-per-il-codice-0123456789");
// Registration, the authorization page and the token exchange must all name this same address. No
// listener is needed there: the code is read from the Location header, and the redirect is not
// visited.
const QString kRedirect = QStringLiteral("http://127.0.0.1:9/ritorno");

// Gives each test its own backend process and one signed-up account, and plays both the user and
// an assistant against it over plain HTTP. The source address is a parameter where a sign-in is
// tried, because refusals depend on where the guesses come from.
class SignInGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        // The tests later sign in with segreto123, so that must be the password signUp registers.
        userToken = backend.signUp(email);
        ASSERT_FALSE(userToken.isEmpty());
    }

    int port() const { return backend.baseUrl().port(); }

    // A sign-in through the program's API from that address.
    LoopbackAnswer apiSignIn(const char* from, const QString& password) const
    {
        return loopbackExchange(from, port(), "POST", "/api/auth/login",
            QJsonDocument(QJsonObject { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } })
                .toJson(QJsonDocument::Compact));
    }

    // An assistant registered as the protocol's authorization has it; its id.
    QString registerAssistant(const QString& name) const
    {
        // If registration is refused or the body is not JSON, the lookups fall through to an empty
        // string, so callers check the id or what they obtain with it.
        const LoopbackAnswer answer = loopbackExchange("127.0.0.1", port(), "POST", "/oauth/register",
            QJsonDocument(QJsonObject { { QStringLiteral("client_name"), name },
                              { QStringLiteral("redirect_uris"), QJsonArray { kRedirect } } })
                .toJson(QJsonDocument::Compact));
        return QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("client_id")).toString();
    }

    // The user's sign-in on the assistant's authorization page from that address.
    LoopbackAnswer authorize(const char* from, const QString& clientId, const QString& password) const
    {
        // The S256 challenge: the 32 digest bytes in URL-safe base64 without padding, 43
        // characters. Standard base64 or a trailing = would not match what the server computes
        // from the verifier.
        const QString challenge
            = QString::fromLatin1(QCryptographicHash::hash(kVerifier.toUtf8(), QCryptographicHash::Sha256)
                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // The form as the page serves it, with its token.
        QUrlQuery query;
        // Values are encoded before they enter the query, since QUrlQuery expects encoded items:
        // the colons and slashes of the redirect address become %3A and %2F.
        for (const auto& [name, value] :
            FormFields { { QStringLiteral("client_id"), clientId }, { QStringLiteral("redirect_uri"), kRedirect },
                { QStringLiteral("response_type"), QStringLiteral("code") },
                { QStringLiteral("code_challenge"), challenge },
                { QStringLiteral("code_challenge_method"), QStringLiteral("S256") },
                { QStringLiteral("state"), QStringLiteral("s") } })
            query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        // The page is fetched anew for each attempt and from the same address as the post, so each
        // call makes two requests from there.
        const LoopbackAnswer page
            = loopbackExchange(from, port(), "GET", "/oauth/authorize?" + query.query(QUrl::FullyEncoded).toUtf8());
        // The hidden fields are sent back as served, including those this test does not know by
        // name. A page without any leaves just the email and password in the post.
        FormFields fields = hiddenFields(page.body);
        fields.append({ QStringLiteral("email"), email });
        fields.append({ QStringLiteral("password"), password });
        return loopbackExchange(from, port(), "POST", "/oauth/authorize", formOf(fields), kFormType);
    }

    // The whole authorization: the assistant's MCP token (empty when refused).
    QString assistantToken(const QString& name) const
    {
        const QString clientId = registerAssistant(name);
        const LoopbackAnswer authorized = authorize("127.0.0.1", clientId, QStringLiteral("segreto123"));
        // A successful sign-in answers with a redirect to kRedirect whose query carries the
        // one-time code.
        const QString code
            = QUrlQuery(QUrl(QString::fromUtf8(authorized.header("Location")))).queryItemValue(QStringLiteral("code"));
        // The exchange repeats the client id and redirect address of the authorization and adds
        // the verifier whose digest was sent earlier.
        const LoopbackAnswer token = loopbackExchange("127.0.0.1", port(), "POST", "/oauth/token",
            formOf({ { QStringLiteral("grant_type"), QStringLiteral("authorization_code") },
                { QStringLiteral("code"), code }, { QStringLiteral("client_id"), clientId },
                { QStringLiteral("redirect_uri"), kRedirect }, { QStringLiteral("code_verifier"), kVerifier } }),
            kFormType);
        return QJsonDocument::fromJson(token.body).object().value(QStringLiteral("access_token")).toString();
    }

    // The dictations as an assistant reads them, without a session (no initialize first).
    int readDictations(const QString& token) const
    {
        // Only the status matters: 200 while the token is valid, 401 once the access has ended.
        // This call also counts as a use of the token, which the list of grants shows.
        return loopbackExchange("127.0.0.1", port(), "POST", "/mcp",
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_dictations","arguments":{}}})",
            "Content-Type: application/json\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n")
            .status;
    }

    const QString email = QStringLiteral("custode@example.com");
    BackendProcess backend;
    // Replaced during a test when the user signs out and in again. The row functions capture this,
    // so they read the current value and not the one from SetUp.
    QString userToken;
};

// Runs the same guessing on both roads against one account. The user's own address makes no wrong
// guess, so its 200 at the end shows that failures elsewhere do not lock the account.
TEST_F(SignInGuardTest, GuessesAreSlowedThenRefusedOnEachRoadWhileTheUserStillSignsIn)
{
    const QString clientId = registerAssistant(QStringLiteral("Indovino"));
    ASSERT_FALSE(clientId.isEmpty());
    const struct {
        const char* name;
        // Each road guesses from an address of its own, so the wait earned on the first cannot be
        // what refuses the second.
        const char* from;
        std::function<LoopbackAnswer(const char*, const QString&)> attempt;
    } roads[] = {
        { "the API's sign-in", "127.0.0.2", [this](const char* from, const QString& p) { return apiSignIn(from, p); } },
        { "an assistant's authorization", "127.0.0.3",
            [this, &clientId](const char* from, const QString& p) { return authorize(from, clientId, p); } },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Guesses from one address: a few are checked, then they are refused without a check and told
        // when to come back; the right password from there is refused too while the wait lasts.
        int refused = 0;
        QByteArray retryAfter;
        // Ends at the first 429, or after forty different wrong passwords, sbagliata0 to
        // sbagliata39.
        for (int i = 0; i < 40 && refused == 0; ++i) {
            const LoopbackAnswer answer = road.attempt(road.from, QStringLiteral("sbagliata%1").arg(i));
            ASSERT_TRUE(answer.status == 401 || answer.status == 429) << answer.status;
            if (answer.status == 429) {
                ++refused;
                retryAfter = answer.header("Retry-After");
            }
        }
        ASSERT_EQ(refused, 1) << "forty wrong passwords were all checked";
        // toInt gives 0 for a missing header or one that is not a number, so this also demands a
        // wait in whole seconds.
        EXPECT_GE(retryAfter.toInt(), 1);
        EXPECT_EQ(road.attempt(road.from, QStringLiteral("segreto123")).status, 429);
        // The user, from the address they signed up from, is not kept out.
        EXPECT_EQ(apiSignIn("127.0.0.1", QStringLiteral("segreto123")).status, 200);
    }
}

// The rows share one backend and account, so their order counts: the first expects a single grant
// in the list, and the deletion comes last because no row could authorize after it.
TEST_F(SignInGuardTest, AnAssistantsAccessEndsWhenItsUserSaysSo)
{
    const struct {
        const char* name;
        // An ASSERT that fails in here leaves only this function; the loop still goes on to its
        // 401 check.
        std::function<void(const QString& assistant)> end;
    } rows[] = {
        { "revoked from the list",
            [this](const QString& assistant) {
                // A session it starts does not list it twice.
                ASSERT_EQ(loopbackExchange("127.0.0.1", port(), "POST", "/mcp",
                              R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"clientInfo":{"name":"x"}}})",
                              "Content-Type: application/json\r\nAuthorization: Bearer " + assistant.toUtf8() + "\r\n")
                              .status,
                    200);
                const QJsonArray tokens
                    = jsonOf(backendCall(backend, "GET", QStringLiteral("/api/mcp/tokens"), {}, userToken))
                          .value(QStringLiteral("tokens"))
                          .toArray();
                ASSERT_EQ(tokens.size(), 1);
                const QJsonObject grant = tokens.first().toObject();
                EXPECT_EQ(grant.value(QStringLiteral("name")).toString(), QStringLiteral("Assistente"));
                EXPECT_GT(grant.value(QStringLiteral("authorized_at")).toDouble(), 0);
                // The loop read the dictations before calling this row, so a time of use must
                // already be there.
                EXPECT_GT(grant.value(QStringLiteral("last_used_at")).toDouble(), 0) << "it read the dictations";
                // The program's own status lists it as a connected app under the same id.
                const QJsonArray clients
                    = jsonOf(backendCall(backend, "GET", QStringLiteral("/api/mcp/status"), {}, userToken))
                          .value(QStringLiteral("clients"))
                          .toArray();
                ASSERT_EQ(clients.size(), 1);
                // One id serves both lists and the DELETE path, so an app shown in the status can
                // be revoked by it.
                const QString id = grant.value(QStringLiteral("id")).toString();
                EXPECT_EQ(clients.first().toObject().value(QStringLiteral("client_id")).toString(), id);
                EXPECT_EQ(
                    backendCall(backend, "DELETE", QStringLiteral("/api/mcp/tokens/") + id, {}, userToken).status, 204);
            } },
        { "sharing turned off",
            [this](const QString&) {
                // The next row authorizes again without turning sharing back on, and its first
                // read must still give 200.
                EXPECT_EQ(
                    backendCall(backend, "POST", QStringLiteral("/api/mcp/sync"), R"({"enabled":false})", userToken)
                        .status,
                    200);
            } },
        { "the assistant's own goodbye",
            [this](const QString& assistant) {
                // The assistant authenticates with its own token here, not the user's, and names
                // no session.
                EXPECT_EQ(loopbackExchange("127.0.0.1", port(), "DELETE", "/mcp", {},
                              "Authorization: Bearer " + assistant.toUtf8() + "\r\n")
                              .status,
                    200);
            } },
        { "the user's sign-out",
            [this](const QString&) {
                EXPECT_EQ(backendCall(backend, "POST", QStringLiteral("/api/auth/logout"), {}, userToken).status, 204);
                // Signed in again for the next row.
                userToken = jsonOf({ 200, apiSignIn("127.0.0.1", QStringLiteral("segreto123")).body })
                                .value(QStringLiteral("token"))
                                .toString();
                ASSERT_FALSE(userToken.isEmpty());
            } },
        { "the account deleted",
            [this](const QString&) {
                EXPECT_EQ(
                    backendCall(backend, "DELETE", QStringLiteral("/api/auth/account"), {}, userToken).status, 204);
            } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new grant for each row. Reading with it before the ending shows that the later 401
        // comes from that ending and not from a token that never worked.
        const QString assistant = assistantToken(QStringLiteral("Assistente"));
        ASSERT_FALSE(assistant.isEmpty());
        // It reads without ever starting a session.
        ASSERT_EQ(readDictations(assistant), 200);
        row.end(assistant);
        EXPECT_EQ(readDictations(assistant), 401);
    }
}

} // namespace
