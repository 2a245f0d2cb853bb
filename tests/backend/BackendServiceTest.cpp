/*
 * Runs the backend as a separate process and checks its HTTP answers, then checks the
 * command-line, sign-up and client-address rules by calling them directly. The fixture starts one
 * process for each test and turns a method, path, body and token into a request; the tests compare
 * status codes and JSON fields. State lives in the backend, so the steps inside a test build on
 * each other: a token from sign-up is used, ended and then tried again. The direct tests need no
 * process and mostly walk tables of named cases.
 */
#include "AccountRules.h"
#include "BackendOptions.h"
#include "ClientAddress.h"
#include "platform/HttpClient.h"
#include "support/BackendProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so every such test talks to a process of
// its own, and tokens or accounts made in one test are not to be relied on in another.
class BackendServiceTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no request goes to a
    // backend that did not start.
    void SetUp() override { ASSERT_TRUE(backend.start()) << backend.error().toStdString(); }

    // Sends one request and hands back the response whatever its status. The tests rely on a
    // refusal such as 401 still counting as HttpError::none; only a failed exchange is reported
    // here.
    HttpResponse call(const QByteArray& method, const QString& path, const QByteArray& body = {},
        const QString& token = {}, const QByteArray& contentType = "application/json")
    {
        HttpRequest request;
        request.method = method;
        // The path is joined as plain text, so it has to bring its own leading slash.
        request.url = QUrl(backend.baseUrl().toString() + path);
        // A POST without a body, such as the sign-out, still names a content type; a GET or DELETE
        // without one sends no such header.
        if (!body.isEmpty() || method == "POST")
            request.headers.append({ "Content-Type", contentType });
        // An empty token leaves the header out altogether, which is how the tests make a request
        // from somebody not signed in.
        if (!token.isEmpty())
            request.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
        request.body = body;
        const HttpResult result = HttpClient::perform(request);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and cannot be used in a function that returns one.
        EXPECT_EQ(result.error, HttpError::none) << HttpClient::describe(result).toStdString();
        return result.response;
    }

    // A body that is no JSON object gives an empty object. Looking up a key then yields an empty
    // string, so the comparison fails with a readable message.
    static QJsonObject json(const HttpResponse& response) { return QJsonDocument::fromJson(response.body).object(); }

    // Building the body through QJsonDocument escapes line breaks and quotes. An address
    // containing a line break therefore arrives as valid JSON and is judged as an address, not as
    // a malformed request.
    static QByteArray credentials(const QString& email, const QString& password)
    {
        return QJsonDocument(
            QJsonObject { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } })
            .toJson(QJsonDocument::Compact);
    }

    // Creates an account and returns its token. A failed sign-up is recorded but does not stop the
    // caller, which then goes on with an empty token.
    QString signUp(const QString& email, const QString& password = QStringLiteral("segreto123"))
    {
        const HttpResponse response = call("POST", QStringLiteral("/api/auth/signup"), credentials(email, password));
        EXPECT_EQ(response.status, 201) << response.body.toStdString();
        return json(response).value(QStringLiteral("token")).toString();
    }

    BackendProcess backend;
};

TEST_F(BackendServiceTest, SignUpAnswersTheTokenAndTheUserAndRefusesWhatTheProgramTellsApart)
{
    const HttpResponse created = call("POST", QStringLiteral("/api/auth/signup"),
        credentials(QStringLiteral("Anna.Rossi@example.com"), QStringLiteral("segreto123")));
    // Fatal, because the first row of the table below needs this account to exist.
    ASSERT_EQ(created.status, 201);
    const QJsonObject body = json(created);
    EXPECT_EQ(body.value(QStringLiteral("token")).toString().size(), 64);
    const QJsonObject user = body.value(QStringLiteral("user")).toObject();
    EXPECT_FALSE(user.value(QStringLiteral("id")).toString().isEmpty());
    // The address comes back in the letters it was typed in, although the table's first row shows
    // that letter case is ignored when looking for a duplicate.
    EXPECT_EQ(user.value(QStringLiteral("email")).toString(), QStringLiteral("Anna.Rossi@example.com"));
    // isNull() is false for a missing key, so this requires the key to be present with a JSON
    // null.
    EXPECT_TRUE(user.value(QStringLiteral("name")).isNull());

    // Each row is refused, so none adds an account that could disturb a later one. The passwords
    // mark the limit: seven characters give weak_password, while eight get as far as the address
    // check. The long address has 288 letters plus the 12 of its domain, 300 in all.
    const struct {
        const char* name;
        QByteArray body;
        int status;
        const char* error;
    } rows[] = {
        { "same e-mail in other letters and blanks",
            credentials(QStringLiteral(" anna.rossi@EXAMPLE.com"), QStringLiteral("altrasegreta")), 409,
            "email_taken" },
        { "seven-character password", credentials(QStringLiteral("nuovo@example.com"), QStringLiteral("1234567")), 400,
            "weak_password" },
        { "short password and bad e-mail: the password wins",
            credentials(QStringLiteral("nuovo"), QStringLiteral("1234567")), 400, "weak_password" },
        { "e-mail without a dot", credentials(QStringLiteral("nuovo@example"), QStringLiteral("12345678")), 400,
            "invalid_email" },
        { "e-mail without an at sign", credentials(QStringLiteral("nuovo.example.com"), QStringLiteral("12345678")),
            400, "invalid_email" },
        { "e-mail with a line break",
            credentials(QStringLiteral("nuovo\r\nBcc: x@example.com"), QStringLiteral("12345678")), 400,
            "invalid_email" },
        { "e-mail with a writing-direction override",
            credentials(QStringLiteral("nuovo\u202E@example.com"), QStringLiteral("12345678")), 400, "invalid_email" },
        { "e-mail of 300 characters",
            credentials(QString(288, QLatin1Char('a')) + QStringLiteral("@example.com"), QStringLiteral("12345678")),
            400, "invalid_email" },
        { "no JSON", "email=a", 400, "invalid_request" },
        { "password missing", R"({"email":"a@b.c"})", 400, "invalid_request" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HttpResponse response = call("POST", QStringLiteral("/api/auth/signup"), row.body);
        EXPECT_EQ(response.status, row.status);
        EXPECT_EQ(json(response).value(QStringLiteral("error")).toString(), QString::fromLatin1(row.error));
    }
}

// Follows one account through two tokens, the first from sign-up and the second from sign-in, to
// tell what belongs to the account from what belongs to a single sign-in. The order matters: the
// later steps use tokens the earlier ones have ended.
TEST_F(BackendServiceTest, SignInMeProfileSignOutAndDeletion)
{
    const QString first = signUp(QStringLiteral("luca@example.com"));
    const HttpResponse wrong = call("POST", QStringLiteral("/api/auth/login"),
        credentials(QStringLiteral("luca@example.com"), QStringLiteral("sbagliata")));
    EXPECT_EQ(wrong.status, 401);
    // An address without an account gets the same status as a wrong password.
    EXPECT_EQ(call("POST", QStringLiteral("/api/auth/login"),
                  credentials(QStringLiteral("nessuno@example.com"), QStringLiteral("segreto123")))
                  .status,
        401);
    // Sign-in sends what it is given: a short password reaches the check of the stored hash.
    EXPECT_EQ(call("POST", QStringLiteral("/api/auth/login"),
                  credentials(QStringLiteral("luca@example.com"), QStringLiteral("x")))
                  .status,
        401);

    // Capitals and a trailing blank still find the account, so the address is normalised at
    // sign-in as well as at sign-up.
    const HttpResponse signedIn = call("POST", QStringLiteral("/api/auth/login"),
        credentials(QStringLiteral("LUCA@example.com "), QStringLiteral("segreto123")));
    ASSERT_EQ(signedIn.status, 200);
    const QString second = json(signedIn).value(QStringLiteral("token")).toString();
    EXPECT_NE(second, first);

    const HttpResponse me = call("GET", QStringLiteral("/api/auth/me"), {}, second);
    ASSERT_EQ(me.status, 200);
    // The address is the one given at sign-up, not the spelling used to sign in.
    EXPECT_EQ(json(me).value(QStringLiteral("user")).toObject().value(QStringLiteral("email")).toString(),
        QStringLiteral("luca@example.com"));
    EXPECT_EQ(call("GET", QStringLiteral("/api/auth/me")).status, 401);
    EXPECT_EQ(call("GET", QStringLiteral("/api/auth/me"), {}, QStringLiteral("not-a-token")).status, 401);

    const HttpResponse profile
        = call("POST", QStringLiteral("/api/auth/profile"), R"({"name":"Luca Bianchi"})", second);
    ASSERT_EQ(profile.status, 200);
    // The name was set with the second token and is read with the first: it is stored with the
    // account, and signing in again has left the earlier token valid.
    EXPECT_EQ(json(call("GET", QStringLiteral("/api/auth/me"), {}, first))
                  .value(QStringLiteral("user"))
                  .toObject()
                  .value(QStringLiteral("name"))
                  .toString(),
        QStringLiteral("Luca Bianchi"));
    EXPECT_EQ(call("POST", QStringLiteral("/api/auth/profile"), R"({"name":"X"})").status, 401);

    // Sign-out ends only the token it was sent with.
    EXPECT_EQ(call("POST", QStringLiteral("/api/auth/logout"), {}, second).status, 204);
    EXPECT_EQ(call("GET", QStringLiteral("/api/auth/me"), {}, second).status, 401);
    // The token is already ended, so a second sign-out is refused like any request without a valid
    // token, not answered 204 again.
    EXPECT_EQ(call("POST", QStringLiteral("/api/auth/logout"), {}, second).status, 401);
    EXPECT_EQ(call("GET", QStringLiteral("/api/auth/me"), {}, first).status, 200);

    // Deletion is asked for with the token that survived the sign-out. The checks after it show
    // that the account takes its token and its password with it.
    EXPECT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, first).status, 204);
    EXPECT_EQ(call("GET", QStringLiteral("/api/auth/me"), {}, first).status, 401);
    EXPECT_EQ(call("POST", QStringLiteral("/api/auth/login"),
                  credentials(QStringLiteral("luca@example.com"), QStringLiteral("segreto123")))
                  .status,
        401);
    EXPECT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, first).status, 401);
}

// The token comes from the first process and is shown to the second, so sign-ins have to be kept
// in the database along with the accounts, not just in memory.
TEST_F(BackendServiceTest, AccountsSurviveARestartOnTheSameDatabase)
{
    const QString token = signUp(QStringLiteral("giulia@example.com"));
    // Only takes over the database path. The second process is started after the first is stopped,
    // so the two do not serve the same database together.
    BackendProcess again(backend.databasePath());
    backend.stop();
    ASSERT_TRUE(again.start()) << again.error().toStdString();
    // Built by hand because call() addresses the fixture's own backend, which is stopped by now.
    HttpRequest request;
    request.url = QUrl(again.baseUrl().toString() + QStringLiteral("/api/auth/me"));
    request.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
    EXPECT_EQ(HttpClient::perform(request).response.status, 200);
}

TEST_F(BackendServiceTest, CloudEnginesAreRefusedClearly)
{
    // No token is sent, so the 501 comes before any demand to sign in. It also depends on the
    // fixture passing no speech model: the speech tests start the backend with --asr-model, and
    // there /api/asr answers 200.
    for (const char* path : { "/api/asr", "/api/clean" }) {
        SCOPED_TRACE(path);
        const HttpResponse response = call("POST", QString::fromLatin1(path), "{}");
        EXPECT_EQ(response.status, 501);
        EXPECT_EQ(json(response).value(QStringLiteral("message")).toString(),
            QStringLiteral("not available on this backend"));
    }
    // An unknown path gets 404, which keeps it apart from a known one this backend cannot serve.
    EXPECT_EQ(call("GET", QStringLiteral("/api/unknown")).status, 404);
}

// A session's end (SIGTERM) after the program's requests, a recognition among them, ends the backend
// normally, every time: its stop once raced the one of its own teardown and crashed in some runs.
TEST(BackendProgramEnd, TerminationAfterRequestsEndsNormallyEveryTime)
{
    for (int run = 1; run <= 8; ++run) {
        SCOPED_TRACE(run);
        // Declared inside the loop because each run needs a process of its own to start and to
        // end.
        BackendProcess backend;
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        const QString token = backend.signUp(QStringLiteral("fine%1@example.com").arg(run));
        EXPECT_FALSE(token.isEmpty());
        HttpRequest recognition;
        recognition.method = "POST";
        recognition.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/asr"));
        recognition.headers = { { "Content-Type", "multipart/form-data; boundary=Quenvale-T" },
            { "Authorization", "Bearer " + token.toUtf8() } };
        // The boundary here must match the one in the header, with two leading dashes before each
        // part and two more at the close. The audio is just the letters RIFF, enough for a request
        // that is answered 501.
        recognition.body = "--Quenvale-T\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n"
                           "Content-Type: audio/wav\r\n\r\nRIFF\r\n--Quenvale-T--\r\n";
        EXPECT_EQ(HttpClient::perform(recognition).response.status, 501);
        backend.stop();
        // Asked after stop() and before the object leaves its scope, since it is the way that
        // process ended that counts.
        EXPECT_TRUE(backend.endedCleanly()) << "the backend did not end normally on SIGTERM";
    }
}

// Feedback needs no account; a body missing one of its five keys, or with a rating out of 0 to 5, is refused.
TEST_F(BackendServiceTest, FeedbackIsTakenWithoutAnAccountAndRefusedWhenIncomplete)
{
    // Sits at the edge of what is accepted: the rating is the lowest allowed, and the e-mail is an
    // empty string. A null QString becomes an empty JSON string, so the key is present.
    const QJsonObject good { { QStringLiteral("rating"), 0 }, { QStringLiteral("text"), QStringLiteral("[report] x") },
        { QStringLiteral("email"), QString() }, { QStringLiteral("appVersion"), QStringLiteral("1.0") },
        { QStringLiteral("macos"), QStringLiteral("Debian GNU/Linux 12") } };
    const HttpResponse accepted = call("POST", QStringLiteral("/api/feedback"), QJsonDocument(good).toJson());
    EXPECT_EQ(accepted.status, 201) << accepted.body.toStdString();

    struct Row {
        const char* name;
        QString key;
        QJsonValue value; // Undefined: the key is left out
    };
    // Each row spoils a single key of the good body, so a refusal can be put down to that key. The
    // ratings 6 and -1 lie just outside the range, while 2.5 lies within it but is no whole
    // number.
    const Row rows[] = {
        { "no rating", QStringLiteral("rating"), QJsonValue::Undefined },
        { "rating above five", QStringLiteral("rating"), 6 },
        { "negative rating", QStringLiteral("rating"), -1 },
        { "fractional rating", QStringLiteral("rating"), 2.5 },
        { "text not a string", QStringLiteral("text"), 3 },
        { "no e-mail key", QStringLiteral("email"), QJsonValue::Undefined },
        { "no version", QStringLiteral("appVersion"), QJsonValue::Undefined },
        { "no system", QStringLiteral("macos"), QJsonValue::Undefined },
        { "a text far beyond any message", QStringLiteral("text"), QString(30000, u'x') },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row; otherwise a key removed for one row would still be missing in
        // the next, which would then be refused for the wrong reason.
        QJsonObject body = good;
        if (row.value.isUndefined())
            body.remove(row.key);
        else
            body.insert(row.key, row.value);
        const HttpResponse refused = call("POST", QStringLiteral("/api/feedback"), QJsonDocument(body).toJson());
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(json(refused).value(QStringLiteral("error")).toString(), QStringLiteral("invalid_request"));
    }
    EXPECT_EQ(call("POST", QStringLiteral("/api/feedback"), "not json").status, 400);
}

TEST(BackendOptions, CommandLine)
{
    // Rows that leave out the last members get an empty proxy and no wait, which is what parse()
    // must return when those options are not given. In refused rows the port and database are
    // fillers and are not compared. The leading "b" stands in the place of the program's name.
    const struct {
        const char* name;
        QStringList arguments;
        bool ok;
        int port;
        QString database;
        // The address as parse() keeps it, in short form: 0:0:0:0:0:0:0:1 becomes ::1. Otherwise
        // the same address spelled differently would not match as text.
        std::string trustedProxy;
        std::optional<int> asrWait;
    } rows[] = {
        { "defaults", { QStringLiteral("b") }, true, 0, BackendOptions::defaultDatabase() },
        { "both",
            { QStringLiteral("b"), QStringLiteral("--port"), QStringLiteral("8123"), QStringLiteral("--database"),
                QStringLiteral("/tmp/x.sqlite") },
            true, 8123, QStringLiteral("/tmp/x.sqlite") },
        { "port not a number", { QStringLiteral("b"), QStringLiteral("--port"), QStringLiteral("ottanta") }, false, 0,
            {} },
        { "port too large", { QStringLiteral("b"), QStringLiteral("--port"), QStringLiteral("70000") }, false, 0, {} },
        { "option without value", { QStringLiteral("b"), QStringLiteral("--database") }, false, 0, {} },
        { "unknown option", { QStringLiteral("b"), QStringLiteral("--verbose") }, false, 0, {} },
        { "a trusted proxy", { QStringLiteral("b"), QStringLiteral("--trusted-proxy"), QStringLiteral("10.0.0.1") },
            true, 0, BackendOptions::defaultDatabase(), "10.0.0.1" },
        { "a trusted proxy in IPv6, as connections are reported",
            { QStringLiteral("b"), QStringLiteral("--trusted-proxy"), QStringLiteral("0:0:0:0:0:0:0:1") }, true, 0,
            BackendOptions::defaultDatabase(), "::1" },
        { "a trusted proxy that is a name",
            { QStringLiteral("b"), QStringLiteral("--trusted-proxy"), QStringLiteral("proxy.example.com") }, false, 0,
            {} },
        { "a recognition wait", { QStringLiteral("b"), QStringLiteral("--asr-wait"), QStringLiteral("40") }, true, 0,
            BackendOptions::defaultDatabase(), {}, 40 },
        { "no recognition wait", { QStringLiteral("b"), QStringLiteral("--asr-wait"), QStringLiteral("0") }, false, 0,
            {} },
        { "a recognition wait that is no number",
            { QStringLiteral("b"), QStringLiteral("--asr-wait"), QStringLiteral("sei") }, false, 0, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        const auto options = BackendOptions::parse(row.arguments, &error);
        // Fatal, because the comparisons below dereference the options; a valid row that was
        // refused must not get that far.
        ASSERT_EQ(options.has_value(), row.ok) << error.toStdString();
        if (!options) {
            // A refusal has to come with a message for whoever typed the command line.
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(options->port, row.port);
        EXPECT_EQ(options->database, row.database);
        EXPECT_EQ(options->trustedProxy, row.trustedProxy);
        EXPECT_EQ(options->asrWait, row.asrWait);
    }
}

TEST(AccountRules, PasswordsCountUserPerceivedCharacters)
{
    // Seven letters, one of them written with a combining accent: still seven.
    EXPECT_EQ(AccountRules::passwordLength(QStringLiteral("caffe\u0301it")), 7);
    // The text has eight UTF-16 units, as the accent is a unit of its own, so counting units would
    // let it through. The next check adds one letter, making eight perceived characters, and
    // passes.
    EXPECT_EQ(AccountRules::signUpProblem(QStringLiteral("a@b.c"), QStringLiteral("caffe\u0301it")),
        QStringLiteral("weak_password"));
    EXPECT_EQ(AccountRules::signUpProblem(QStringLiteral("a@b.c"), QStringLiteral("caffe\u0301ita")), std::nullopt);
}

// An e-mail address is at most 254 bytes, the longest one mail can carry.
TEST(AccountRules, EmailsAreAtMostTheLongestMailCarries)
{
    const QString domain = QStringLiteral("@example.com");
    // The domain takes 12 bytes, leaving 242 letters to reach 254 exactly. One more letter makes
    // 255 and is refused. Replacing the first letter with an accented one keeps 254 characters but
    // makes 255 bytes in UTF-8, and is refused too.
    const QString longest = QString(AccountRules::longestEmail - int(domain.size()), QLatin1Char('a')) + domain;
    EXPECT_EQ(AccountRules::signUpProblem(longest, QStringLiteral("segreto123")), std::nullopt);
    EXPECT_EQ(AccountRules::signUpProblem(QLatin1Char('a') + longest, QStringLiteral("segreto123")),
        QStringLiteral("invalid_email"));
    // Counted in bytes: letters outside ASCII take more than one.
    EXPECT_EQ(AccountRules::signUpProblem(
                  QString(longest).replace(0, 1, QStringLiteral("\u00e0")), QStringLiteral("segreto123")),
        QStringLiteral("invalid_email"));
}

// Whose address a request is, as its connection and its X-Forwarded-For header tell it.
TEST(ClientAddress, TheTrustedProxysLastHopOrTheConnection)
{
    const struct {
        const char* name;
        std::string connection;
        std::string forwardedFor;
        std::string trustedProxy;
        std::string client;
    } rows[] = {
        { "no proxy trusted", "10.0.0.1", "1.2.3.4", "", "10.0.0.1" },
        { "not the trusted proxy", "10.0.0.1", "1.2.3.4", "10.0.0.2", "10.0.0.1" },
        { "the proxy's one hop", "10.0.0.2", "1.2.3.4", "10.0.0.2", "1.2.3.4" },
        { "the last of several hops", "10.0.0.2", "6.6.6.6, 1.2.3.4", "10.0.0.2", "1.2.3.4" },
        { "blanks around it", "10.0.0.2", "6.6.6.6 ,\t1.2.3.4  ", "10.0.0.2", "1.2.3.4" },
        { "IPv6 written long", "10.0.0.2", "2001:db8:0:0:0:0:0:1", "10.0.0.2", "2001:db8::1" },
        { "nothing forwarded", "10.0.0.2", "", "10.0.0.2", "10.0.0.2" },
        { "not an address", "10.0.0.2", "1.2.3.4, unknown", "10.0.0.2", "10.0.0.2" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All three arguments are strings, so swapping two of them would still compile; the order
        // is connection, header, trusted proxy.
        EXPECT_EQ(ClientAddress::of(row.connection, row.forwardedFor, row.trustedProxy), row.client);
    }
}

} // namespace
