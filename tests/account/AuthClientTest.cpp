#include "account/AuthClient.h"
#include "core/AppInfo.h"
#include "support/BackendProcess.h"
#include "support/StandInServer.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

QUrl authBase(const QUrl& root)
{
    return QUrl(root.toString() + QStringLiteral("/api/auth"));
}

// Gives none both for a success and for a failure of another type, such as a decoding error, so a
// test that expects an AuthError fails on either.
std::optional<AuthError> authError(const std::optional<AuthFailure>& failure)
{
    if (!failure || !std::holds_alternative<AuthError>(*failure))
        return std::nullopt;
    return std::get<AuthError>(*failure);
}

// Against the real backend: every request of the account service and its answers.
TEST(AuthClient, TheAccountServiceRoundTrip)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QUrl base = authBase(backend.baseUrl());

    // The address comes back with its capitals, as typed, and a new account has no name.
    const auto created
        = AuthClient::signup(base, QStringLiteral("Sara.Verdi@example.com"), QStringLiteral("segreto123"));
    ASSERT_TRUE(created.ok()) << describe(*created.failure).toStdString();
    EXPECT_EQ(created.value->user.email, QStringLiteral("Sara.Verdi@example.com"));
    EXPECT_EQ(created.value->user.name, std::nullopt);

    // The same address in lower case is already taken, so the backend ignores case when it
    // compares addresses.
    EXPECT_EQ(
        authError(
            AuthClient::signup(base, QStringLiteral("sara.verdi@example.com"), QStringLiteral("segreto123")).failure)
            ->kind,
        AuthError::Case::emailTaken);
    EXPECT_EQ(
        authError(
            AuthClient::login(base, QStringLiteral("sara.verdi@example.com"), QStringLiteral("sbagliata")).failure)
            ->kind,
        AuthError::Case::invalidCredentials);
    // Signs in with the lower-case spelling. From here on the account has two tokens, this one and
    // the one from the sign-up, and the steps below need both.
    const auto signedIn
        = AuthClient::login(base, QStringLiteral("sara.verdi@example.com"), QStringLiteral("segreto123"));
    ASSERT_TRUE(signedIn.ok());
    const QString token = signedIn.value->token;

    // This call reports success or failure as a plain bool, so an unknown token gives false, with
    // no reason attached.
    EXPECT_TRUE(AuthClient::updateProfile(base, QStringLiteral("Sara Verdi"), std::nullopt, token));
    EXPECT_FALSE(AuthClient::updateProfile(base, QStringLiteral("X"), std::nullopt, QStringLiteral("revocato")));
    const auto me = AuthClient::me(base, token);
    ASSERT_TRUE(me.ok());
    // Reads back the name set above, which shows that the update was stored. The address still has
    // the spelling used at sign-up.
    EXPECT_EQ(*me.value,
        (AuthUser { created.value->user.id, QStringLiteral("Sara.Verdi@example.com"), QStringLiteral("Sara Verdi") }));

    // Signing out ends this token alone. The three calls after it are refused, while the sign-up's
    // token still works and deletes the account.
    EXPECT_TRUE(AuthClient::logout(base, token).ok());
    EXPECT_EQ(authError(AuthClient::me(base, token).failure)->kind, AuthError::Case::unauthorized);
    EXPECT_EQ(authError(AuthClient::logout(base, token).failure)->kind, AuthError::Case::unauthorized);
    EXPECT_EQ(authError(AuthClient::deleteAccount(base, token).failure)->kind, AuthError::Case::unauthorized);
    EXPECT_TRUE(AuthClient::deleteAccount(base, created.value->token).ok());
    // A deleted account answers like a wrong password, though the password here is the right one.
    EXPECT_EQ(
        authError(
            AuthClient::login(base, QStringLiteral("sara.verdi@example.com"), QStringLiteral("segreto123")).failure)
            ->kind,
        AuthError::Case::invalidCredentials);
}

// The password is checked before the address, so a row with both wrong reports the weak password.
// The address needs no more than an at sign and a dot, which is why "@." passes. Length counts
// visible characters: "caffe" with a combining accent plus "it" is 8 code units but 7 characters,
// one short of the minimum.
TEST(AuthClient, LocalSignUpCheckSendsNothing)
{
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:9/api/auth"));
    const struct {
        const char* name;
        QString email;
        QString password;
        std::optional<AuthError::Case> expected;
    } rows[] = {
        { "7 characters and a bad e-mail: weak password", QStringLiteral("nessuna"), QStringLiteral("1234567"),
            AuthError::Case::weakPassword },
        { "8 characters, no dot", QStringLiteral("a@b"), QStringLiteral("12345678"), AuthError::Case::invalidEmail },
        { "8 characters, no at sign", QStringLiteral("a.b"), QStringLiteral("12345678"),
            AuthError::Case::invalidEmail },
        { "one at sign and one dot pass", QStringLiteral("@."), QStringLiteral("12345678"), std::nullopt },
        { "combining accent counts once", QStringLiteral("a@b.c"), QStringLiteral("caffe\u0301it"),
            AuthError::Case::weakPassword },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto error = AuthClient::validateSignup(row.email, row.password);
        // Reduces the error to its kind, so that "no error" and "which error" are compared in one
        // step.
        EXPECT_EQ(error ? std::optional(error->kind) : std::nullopt, row.expected);
    }
    // A failing local check never reaches the (unreachable) server: the failure is not a network one.
    EXPECT_EQ(authError(AuthClient::signup(nowhere, QStringLiteral("x"), QStringLiteral("1")).failure)->kind,
        AuthError::Case::weakPassword);
}

// A stand-in answers what the backend never would: the client's status tables and decoding.
TEST(AuthClient, StatusTablesHeadersAndDecoding)
{
    StandInServer server;
    // The handlers hold references to these variables: a new value takes effect at the next
    // request, without restarting the server.
    int signupStatus = 200;
    QByteArray signupBody = "{}";
    QByteArray meBody;
    int loginStatus = 409;
    server.post("/api/auth/signup",
        [&](const httplib::Request&, httplib::Response& r) { respondJson(r, signupBody, signupStatus); });
    server.post(
        "/api/auth/login", [&](const httplib::Request&, httplib::Response& r) { respondJson(r, "{}", loginStatus); });
    server.get("/api/auth/me", [&](const httplib::Request&, httplib::Response& r) { respondJson(r, meBody); });
    server.post("/api/auth/logout", [](const httplib::Request&, httplib::Response& r) {
        r.status = 500;
        r.set_content("guasto", "text/plain");
    });
    server.post("/api/auth/profile", [](const httplib::Request&, httplib::Response& r) { respondJson(r, "{}"); });
    ASSERT_TRUE(server.start());
    const QUrl base = authBase(QUrl(server.baseUrl()));

    // A 200 is no success for a sign-up. The status decides before the body is decoded, so the
    // result is a server error carrying 200 and not a decoding error.
    auto error = authError(AuthClient::signup(base, QStringLiteral("a@b.it"), QStringLiteral("12345678")).failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, AuthError::Case::server);
    EXPECT_EQ(error->status, 200);
    EXPECT_EQ(error->localizedDescription(),
        QStringLiteral("Il servizio ha risposto in modo inatteso (200). Riprova tra poco."));
    // Sign-in has its own status table, in which 409 has no special meaning and ends up as a plain
    // server error.
    error = authError(AuthClient::login(base, QStringLiteral("a@b.it"), QStringLiteral("x")).failure);
    EXPECT_EQ(error->kind, AuthError::Case::server);
    EXPECT_EQ(error->status, 409);
    signupStatus = 401;
    EXPECT_EQ(
        authError(AuthClient::signup(base, QStringLiteral("a@b.it"), QStringLiteral("12345678")).failure)->status, 401);

    // With status 400, just the exact code "weak_password" in the error member means a weak
    // password. Everything else in the table is read as a bad address, including an empty body and
    // the same word sent as plain text instead of JSON.
    const struct {
        const char* name;
        QByteArray body;
        AuthError::Case expected;
    } badRequests[] = {
        { "weak_password", R"({"error":"weak_password"})", AuthError::Case::weakPassword },
        { "another code", R"({"error":"invalid_email"})", AuthError::Case::invalidEmail },
        { "empty body", "", AuthError::Case::invalidEmail },
        { "no error member", R"({"message":"no"})", AuthError::Case::invalidEmail },
        { "plain text", "weak_password", AuthError::Case::invalidEmail },
    };
    signupStatus = 400;
    for (const auto& row : badRequests) {
        SCOPED_TRACE(row.name);
        signupBody = row.body;
        EXPECT_EQ(
            authError(AuthClient::signup(base, QStringLiteral("a@b.it"), QStringLiteral("12345678")).failure)->kind,
            row.expected);
    }

    // A null name and a missing one both decode to no name, and unknown members are ignored. The
    // e-mail is required: without it the answer cannot be decoded.
    meBody = R"({"user":{"id":"1","email":"a@b.it","name":null}})";
    EXPECT_EQ(AuthClient::me(base, QStringLiteral("t")).value->name, std::nullopt);
    meBody = R"({"user":{"id":"1","email":"a@b.it"},"extra":true})";
    EXPECT_EQ(*AuthClient::me(base, QStringLiteral("t")).value,
        (AuthUser { QStringLiteral("1"), QStringLiteral("a@b.it"), std::nullopt }));
    meBody = R"({"user":{"id":"1"}})";
    const auto undecodable = AuthClient::me(base, QStringLiteral("t"));
    ASSERT_TRUE(undecodable.failure);
    EXPECT_TRUE(std::holds_alternative<AuthDecodingError>(*undecodable.failure))
        << "a decoding error, not an AuthError";

    // The body of an unexpected answer is kept in the error even when it is not JSON.
    const auto logout = authError(AuthClient::logout(base, QStringLiteral("t")).failure);
    EXPECT_EQ(logout->kind, AuthError::Case::server);
    EXPECT_EQ(logout->status, 500);
    EXPECT_EQ(logout->body, QStringLiteral("guasto"));

    // These two calls differ in what they leave out; the bodies they sent are compared further
    // down.
    EXPECT_TRUE(AuthClient::updateProfile(base, QStringLiteral("Anna"), std::nullopt, QStringLiteral("t")));
    EXPECT_TRUE(AuthClient::updateProfile(base, std::nullopt, std::nullopt, QStringLiteral("t")));

    // Taken after the last request, so the list holds the whole exchange.
    QList<StandInServer::Received> got = server.received();
    // Keeps the order of arrival, so first() is the earliest request to that path.
    const auto find = [&](const QByteArray& path) {
        QList<StandInServer::Received> matches;
        for (const auto& r : got)
            if (r.path == path)
                matches << r;
        return matches;
    };
    const auto me = find("/api/auth/me").first();
    EXPECT_EQ(me.headers.value("authorization"), "Bearer t");
    EXPECT_EQ(me.headers.value("x-qv-version"), appVersion().toUtf8());
    EXPECT_EQ(me.headers.value("x-qv-platform"), "linux");
    // The first sign-up went out before any change of status, and it carries no token because
    // there is none yet.
    const auto signup = find("/api/auth/signup").first();
    EXPECT_EQ(signup.headers.value("content-type"), "application/json");
    EXPECT_FALSE(signup.headers.contains("authorization"));
    EXPECT_FALSE(signup.headers.contains("x-qv-version")) << "only GET me carries the version";
    EXPECT_EQ(QJsonDocument::fromJson(signup.body).object(),
        (QJsonObject { { QStringLiteral("email"), QStringLiteral("a@b.it") },
            { QStringLiteral("password"), QStringLiteral("12345678") } }));
    const auto profiles = find("/api/auth/profile");
    // Stops the test here if a request is missing, since the two entries are indexed next.
    ASSERT_EQ(profiles.size(), 2);
    // An absent value is left out of the body instead of being sent as null. With both absent the
    // body is an empty object.
    EXPECT_EQ(QJsonDocument::fromJson(profiles[0].body).object(),
        (QJsonObject { { QStringLiteral("name"), QStringLiteral("Anna") } }));
    EXPECT_EQ(profiles[1].body, "{}");
    EXPECT_EQ(find("/api/auth/logout").first().headers.value("authorization"), "Bearer t");
}

// The browser sign-in's trade: code, state and verifier go as JSON without a token; 200 brings the token and the
// user, 400 is a refused code, anything else a server error.
TEST(AuthClient, TheSignInCodeTradeByItsAnswer)
{
    StandInServer server;
    int status = 200;
    QByteArray body;
    server.post(
        "/api/auth/exchange", [&](const httplib::Request&, httplib::Response& r) { respondJson(r, body, status); });
    ASSERT_TRUE(server.start());
    const QUrl base = authBase(QUrl(server.baseUrl()));
    // Repeats one fixed request, so the differences below come from the answer alone.
    const auto trade = [&] {
        return AuthClient::exchangeSignInCode(
            base, QStringLiteral("c0de"), QStringLiteral("st4te"), QStringLiteral("v3r"));
    };

    body = R"({"token":"t0k","user":{"id":"u1","email":"ada@example.com","name":null}})";
    const auto traded = trade();
    ASSERT_TRUE(traded.ok());
    EXPECT_EQ(traded.value->token, QStringLiteral("t0k"));
    EXPECT_EQ(traded.value->user.email, QStringLiteral("ada@example.com"));
    // The 201 row copies the good body set above, token and user included. It still fails, which
    // shows that this call accepts a 200 and not any other success status.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        AuthError::Case kind;
    } rows[] = {
        { "refused code", 400, R"({"error":"invalid_grant"})", AuthError::Case::signInCodeRefused },
        { "busy service", 503, "{}", AuthError::Case::server },
        { "a 201", 201, body, AuthError::Case::server },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        status = row.status;
        body = row.body;
        const auto error = authError(trade().failure);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, row.kind);
    }
    // The first request is the successful trade. The verifier travels under the name
    // "code_verifier".
    const StandInServer::Received sent = server.received().first();
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    EXPECT_FALSE(sent.headers.contains("authorization"));
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
        (QJsonObject { { QStringLiteral("code"), QStringLiteral("c0de") },
            { QStringLiteral("state"), QStringLiteral("st4te") },
            { QStringLiteral("code_verifier"), QStringLiteral("v3r") } }));
}

// A refused connection counts as a network error for calls that return a failure, whereas the
// profile update has just its bool and gives false.
TEST(AuthClient, NoNetworkIsAConnectionProblemAndProfileUpdatesAreFalse)
{
    // Takes a free port on this machine, where nothing listens, so the connection fails without
    // leaving the host.
    const QUrl closed = authBase(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort())));
    const auto error = authError(AuthClient::me(closed, QStringLiteral("t")).failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, AuthError::Case::network);
    // The system's reason is still available in the message, apart from the sentence shown to the
    // user.
    EXPECT_FALSE(error->message.isEmpty());
    // The system's reason stays out of the sentence: it is in English whatever the interface language.
    EXPECT_EQ(error->localizedDescription(), QStringLiteral("Problema di connessione. Riprova tra poco."));
    EXPECT_EQ(authError(AuthClient::login(closed, QStringLiteral("a@b.it"), QStringLiteral("x")).failure)->kind,
        AuthError::Case::network);
    EXPECT_FALSE(AuthClient::updateProfile(closed, QStringLiteral("A"), std::nullopt, QStringLiteral("t")));
}

} // namespace
