// The browser sign-in on the real backend: the page hands back a one-time code bound to the state and the verifier's
// digest the program sent, the program trades code and verifier for the token; the forms take posts only from their
// own page, cannot be framed, and no answer that carries a token may be cached.
#include "BackendCalls.h"
#include "LoopbackExchange.h"
#include "SignInFormFields.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

namespace {

QString challengeOf(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

const QString kPassword = QStringLiteral("una password lunga");

// What the program sends with the page's address, and keeps.
struct Started {
    QString state;
    QString verifier;
};

// The code and the state of the return link (or of the loopback form) a page ends with; empty when none.
struct Returned {
    QString code;
    QString state;
};

class SignInCodeTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        ASSERT_FALSE(backend.signUp(email, kPassword).isEmpty());
    }

    int port() const { return backend.baseUrl().port(); }
    QByteArray origin() const { return backend.baseUrl().toString().toUtf8(); }

    // A new sign-in as the program starts one: its own state and verifier.
    Started start()
    {
        ++m_started;
        return { QStringLiteral("stato-%1-0123456789abcdef").arg(m_started),
            QStringLiteral("verificatore-%1-0123456789abcdef0123456789abcdef").arg(m_started) };
    }

    // The page the browser is sent to for that sign-in (with a loopback return address when given).
    LoopbackAnswer page(const Started& started, const QString& back = {}, const QByteArray& headers = {}) const
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("lang"), QStringLiteral("en"));
        query.addQueryItem(QStringLiteral("state"), started.state);
        query.addQueryItem(QStringLiteral("code_challenge"), challengeOf(started.verifier));
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        if (!back.isEmpty())
            query.addQueryItem(QStringLiteral("return"), QString::fromLatin1(QUrl::toPercentEncoding(back)));
        return loopbackExchange(
            "127.0.0.1", port(), "GET", "/login?" + query.query(QUrl::FullyEncoded).toUtf8(), {}, headers);
    }

    // The page's form sent back with the user's e-mail and password, as the browser sends it.
    LoopbackAnswer submit(const FormFields& served, const QString& action = QStringLiteral("login"),
        const QString& password = kPassword, const QByteArray& headers = {}) const
    {
        FormFields fields = served;
        fields.append({ QStringLiteral("email"), email });
        fields.append({ QStringLiteral("password"), password });
        fields.append({ QStringLiteral("action"), action });
        return loopbackExchange("127.0.0.1", port(), "POST", "/login", formOf(fields), kFormType + headers);
    }

    // The sign-in done on the page: what it hands back.
    Returned signIn(const Started& started)
    {
        const LoopbackAnswer done = submit(hiddenFields(page(started).body));
        EXPECT_EQ(done.status, 200) << done.body.toStdString();
        return returnedBy(done.body);
    }

    static Returned returnedBy(const QByteArray& body)
    {
        const qsizetype at = body.indexOf("href=\"quenvale://auth#");
        if (at < 0)
            return {};
        const qsizetype from = at + 6;
        const QUrl link(htmlUnescaped(QString::fromUtf8(body.mid(from, body.indexOf('"', from) - from))));
        const QUrlQuery fragment(link.fragment(QUrl::FullyEncoded));
        return { fragment.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
            fragment.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) };
    }

    // The program's trade of a code for the token.
    LoopbackAnswer exchange(const QString& code, const QString& state, const QString& verifier) const
    {
        return loopbackExchange("127.0.0.1", port(), "POST", "/api/auth/exchange",
            QJsonDocument(QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("state"), state },
                              { QStringLiteral("code_verifier"), verifier } })
                .toJson(QJsonDocument::Compact));
    }

    // Runs one statement on the backend's database (an ageing code).
    void alterDatabase(const QString& sql) const
    {
        const QString name = QStringLiteral("sign-in-code-check");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(backend.databasePath());
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }

    int meStatus(const QString& token) const
    {
        return loopbackExchange(
            "127.0.0.1", port(), "GET", "/api/auth/me", {}, "Authorization: Bearer " + token.toUtf8() + "\r\n")
            .status;
    }

    const QString email = QStringLiteral("Marco+Prove@example.com");
    BackendProcess backend;

private:
    int m_started = 0;
};

// The code opens the account once, for its own state and verifier, within its few minutes; nothing else does.
TEST_F(SignInCodeTest, OnlyTheProgramThatStartedTheSignInTradesItsCodeOnce)
{
    const struct {
        const char* name;
        // Before the trade: what happens to the code meanwhile.
        std::function<void(SignInCodeTest&, const Started&, const Returned&)> before;
        // The trade's state and verifier, from the sign-in's own.
        std::function<std::pair<QString, QString>(const Started&)> sent;
        int status;
    } rows[] = {
        { "its own state and verifier", {},
            [](const Started& s) {
                return std::pair { s.state, s.verifier };
            },
            200 },
        { "a wrong verifier", {},
            [](const Started& s) {
                return std::pair { s.state, s.verifier + QLatin1Char('x') };
            },
            400 },
        { "no verifier", {},
            [](const Started& s) {
                return std::pair { s.state, QString() };
            },
            400 },
        { "an unknown state", {},
            [](const Started& s) {
                return std::pair { QStringLiteral("stato-di-un-altro-0123456789"), s.verifier };
            },
            400 },
        { "a code already traded",
            [](SignInCodeTest& t, const Started& s, const Returned& r) {
                ASSERT_EQ(t.exchange(r.code, s.state, s.verifier).status, 200);
            },
            [](const Started& s) {
                return std::pair { s.state, s.verifier };
            },
            400 },
        { "a code that ran out",
            [](SignInCodeTest& t, const Started&, const Returned&) {
                t.alterDatabase(QStringLiteral("UPDATE sign_in_codes SET created_at = created_at - 301"));
            },
            [](const Started& s) {
                return std::pair { s.state, s.verifier };
            },
            400 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Started started = start();
        const Returned returned = signIn(started);
        ASSERT_FALSE(returned.code.isEmpty());
        EXPECT_EQ(returned.state, started.state);
        if (row.before)
            row.before(*this, started, returned);
        const auto [state, verifier] = row.sent(started);
        const LoopbackAnswer traded = exchange(returned.code, state, verifier);
        EXPECT_EQ(traded.status, row.status) << traded.body.toStdString();
        if (row.status != 200) {
            EXPECT_EQ(jsonOf({ 0, traded.body, {} }).value(QStringLiteral("error")).toString(),
                QStringLiteral("invalid_grant"));
            continue;
        }
        EXPECT_EQ(traded.header("Cache-Control"), "no-store");
        const QJsonObject body = QJsonDocument::fromJson(traded.body).object();
        EXPECT_EQ(body.value(QStringLiteral("user")).toObject().value(QStringLiteral("email")).toString(), email);
        EXPECT_EQ(meStatus(body.value(QStringLiteral("token")).toString()), 200);
    }
    EXPECT_EQ(
        exchange(QStringLiteral("codice-inventato"), QStringLiteral("stato-0123456789abcdef"), QStringLiteral("v"))
            .status,
        400);

    // A wrong verifier (someone who read the code) does not spoil the sign-in: its program still trades it.
    const Started started = start();
    const Returned returned = signIn(started);
    EXPECT_EQ(exchange(returned.code, started.state, QStringLiteral("indovinato")).status, 400);
    EXPECT_EQ(exchange(returned.code, started.state, started.verifier).status, 200);
}

// The page in the program's language creates an account or signs in and ends with the return link; a failure shows
// again on the form, which still carries the sign-in.
TEST_F(SignInCodeTest, ThePageEndsWithTheReturnLinkAndShowsFailuresOnTheForm)
{
    const Started started = start();
    QUrlQuery italian;
    italian.addQueryItem(QStringLiteral("lang"), QStringLiteral("it"));
    italian.addQueryItem(QStringLiteral("state"), started.state);
    italian.addQueryItem(QStringLiteral("code_challenge"), challengeOf(started.verifier));
    italian.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    const LoopbackAnswer italianPage
        = loopbackExchange("127.0.0.1", port(), "GET", "/login?" + italian.query(QUrl::FullyEncoded).toUtf8());
    EXPECT_EQ(italianPage.status, 200);
    EXPECT_TRUE(italianPage.body.contains("Accedi a Quenvale"));
    const FormFields served = hiddenFields(page(started).body);
    EXPECT_TRUE(page(started).body.contains("Sign in to Quenvale"));

    FormFields newcomer = served;
    newcomer.append({ QStringLiteral("email"), QStringLiteral("nuovo+prove@example.com") });
    newcomer.append({ QStringLiteral("password"), kPassword });
    newcomer.append({ QStringLiteral("action"), QStringLiteral("signup") });
    const LoopbackAnswer created = loopbackExchange("127.0.0.1", port(), "POST", "/login", formOf(newcomer), kFormType);
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const Returned returned = returnedBy(created.body);
    EXPECT_EQ(returned.state, started.state);
    EXPECT_FALSE(created.body.contains("token=")) << "the link carries a code, never the token";
    const LoopbackAnswer traded = exchange(returned.code, started.state, started.verifier);
    ASSERT_EQ(traded.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(traded.body)
                  .object()
                  .value(QStringLiteral("user"))
                  .toObject()
                  .value(QStringLiteral("email")),
        QStringLiteral("nuovo+prove@example.com"));

    const LoopbackAnswer wrong = submit(served, QStringLiteral("login"), QStringLiteral("sbagliata"));
    EXPECT_EQ(wrong.status, 401);
    EXPECT_TRUE(wrong.body.contains("Wrong email or password.")) << wrong.body.toStdString();
    EXPECT_FALSE(wrong.body.contains("quenvale://"));
    EXPECT_EQ(fieldValue(hiddenFields(wrong.body), QStringLiteral("state")), started.state);
    EXPECT_EQ(submit(served, QStringLiteral("signup")).status, 409);
}

// A program that no desktop hands the return link to names its loopback address: the form keeps it, and the last
// step posts the code and the state there, never a token. Any other address is dropped: the page ends with the
// return link instead.
TEST_F(SignInCodeTest, ThePageHandsTheCodeToTheProgramsLoopbackAddressOnly)
{
    const QString back = QStringLiteral("http://127.0.0.1:45123/auth");
    const Started started = start();
    const FormFields served = hiddenFields(page(started, back).body);
    EXPECT_EQ(fieldValue(served, QStringLiteral("return")), back);
    for (const QString& foreign : { QStringLiteral("http://example.com:45123/auth/x"),
             QStringLiteral("https://127.0.0.1:45123/auth/x"), QStringLiteral("http://127.0.0.1/auth/x"),
             QStringLiteral("http://127.0.0.1:45123/steal"), QStringLiteral("http://user@127.0.0.1:45123/auth/x"),
             QStringLiteral("http://127.0.0.1.example.com:45123/auth/x"), QStringLiteral("javascript:alert(1)"),
             QStringLiteral("http://127.0.0.1:45123/auth/../steal"),
             QStringLiteral("http://127.0.0.1:45123/auth/x/../../steal"),
             QStringLiteral("http://127.0.0.1:45123/auth/%2e%2e/steal"),
             QStringLiteral("http://127.0.0.1:45123/auth/.%2E/steal"),
             QStringLiteral("http://127.0.0.1:45123/auth/..") }) {
        SCOPED_TRACE(foreign.toStdString());
        const LoopbackAnswer shown = page(started, foreign);
        EXPECT_EQ(shown.status, 200);
        EXPECT_FALSE(shown.body.contains("name=\"return\"")) << shown.body.toStdString();
    }

    // A failure keeps the address on the form shown again.
    const LoopbackAnswer weak = submit(served, QStringLiteral("signup"), QStringLiteral("corta"));
    EXPECT_EQ(weak.status, 400);
    EXPECT_EQ(fieldValue(hiddenFields(weak.body), QStringLiteral("return")), back);

    const LoopbackAnswer done = submit(hiddenFields(weak.body));
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    EXPECT_TRUE(done.body.contains("method=\"post\" action=\"http://127.0.0.1:45123/auth\""))
        << done.body.toStdString();
    EXPECT_FALSE(done.body.contains("quenvale://"));
    const FormFields posted = hiddenFields(done.body);
    EXPECT_EQ(fieldValue(posted, QStringLiteral("state")), started.state);
    EXPECT_EQ(fieldValue(posted, QStringLiteral("token")), QString()) << "a token never goes through the browser";
    EXPECT_EQ(exchange(fieldValue(posted, QStringLiteral("code")), started.state, started.verifier).status, 200);

    // A foreign address put on the posted form: the form's token no longer matches, so nothing is signed in.
    FormFields swapped = served;
    for (auto& [name, value] : swapped)
        if (name == QStringLiteral("return"))
            value = QStringLiteral("http://127.0.0.1:45999/auth");
    EXPECT_EQ(submit(swapped).status, 403);
}

// The form is taken only as its page served it and only from its own page: a page elsewhere that posts it (with or
// without a token it fetched), or changes what it carries, is refused and the user reads what to do.
TEST_F(SignInCodeTest, TheFormIsTakenOnlyFromItsOwnPage)
{
    const Started started = start();
    const FormFields served = hiddenFields(page(started).body);
    ASSERT_FALSE(fieldValue(served, QStringLiteral("form_token")).isEmpty());
    const auto without = [&served](const QString& dropped) {
        FormFields fields;
        for (const auto& field : served)
            if (field.first != dropped)
                fields.append(field);
        return fields;
    };
    const auto changed = [&served](const QString& name, const QString& value) {
        FormFields fields = served;
        for (auto& field : fields)
            if (field.first == name)
                field.second = value;
        return fields;
    };
    const struct {
        const char* name;
        FormFields fields;
        QByteArray headers;
        int status;
    } rows[] = {
        { "as served, from its own origin", served, "Origin: " + origin() + "\r\n", 200 },
        { "as served, by a client that names no origin", served, {}, 200 },
        { "posted by another site's page", served, "Origin: https://evil.example\r\n", 403 },
        { "posted from an opaque origin", served, "Origin: null\r\n", 403 },
        { "without its token", without(QStringLiteral("form_token")), {}, 403 },
        { "with another state", changed(QStringLiteral("state"), QStringLiteral("stato-di-un-altro-0123456789")), {},
            403 },
        { "with another challenge", changed(QStringLiteral("code_challenge"), challengeOf(QStringLiteral("mio"))), {},
            403 },
        { "with a forged token", changed(QStringLiteral("form_token"), QStringLiteral("99999999999.AAAA")), {}, 403 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const LoopbackAnswer answer = submit(row.fields, QStringLiteral("login"), kPassword, row.headers);
        EXPECT_EQ(answer.status, row.status) << answer.body.toStdString();
        if (row.status == 403) {
            EXPECT_FALSE(answer.body.contains("quenvale://"));
            EXPECT_TRUE(answer.body.contains("Start the sign-in again from Quenvale.")) << answer.body.toStdString();
        }
    }

    // A page without the program's state and challenge is no sign-in: it says so, and how to start one.
    for (const QByteArray& path : { QByteArray("/login?lang=en"),
             QByteArray("/login?lang=en&state=stato-0123456789abcdef&code_challenge=")
                 + challengeOf(QStringLiteral("v")).toUtf8() + "&code_challenge_method=plain" }) {
        SCOPED_TRACE(path.toStdString());
        const LoopbackAnswer refused = loopbackExchange("127.0.0.1", port(), "GET", path);
        EXPECT_EQ(refused.status, 400);
        EXPECT_FALSE(refused.body.contains("name=\"password\""));
        EXPECT_TRUE(refused.body.contains("Open Quenvale and choose Sign in")) << refused.body.toStdString();
    }
}

// The pages speak the program's language when it names one, else the browser's first choice; a failure says what
// happened and what to do in that language.
TEST_F(SignInCodeTest, ThePagesSpeakTheProgramsOrTheBrowsersLanguage)
{
    const Started started = start();
    const QByteArray italianBrowser = "Accept-Language: it-IT,it;q=0.9,en;q=0.5\r\n";
    EXPECT_TRUE(page(started, {}, italianBrowser).body.contains("Sign in to Quenvale")) << "the program named English";
    const LoopbackAnswer bare = loopbackExchange("127.0.0.1", port(), "GET", "/login", {}, italianBrowser);
    EXPECT_TRUE(bare.body.contains("Apri Quenvale e scegli Accedi")) << bare.body.toStdString();
    FormFields italian = hiddenFields(page(started).body);
    for (auto& [name, value] : italian)
        if (name == QStringLiteral("lang"))
            value = QStringLiteral("it");
    const LoopbackAnswer foreign
        = submit(italian, QStringLiteral("login"), kPassword, "Origin: https://evil.example\r\n");
    EXPECT_EQ(foreign.status, 403);
    EXPECT_TRUE(foreign.body.contains("Riavvia l&#39;accesso da Quenvale.")
        || foreign.body.contains("Riavvia l'accesso da Quenvale."))
        << foreign.body.toStdString();
    const LoopbackAnswer wrong = submit(italian, QStringLiteral("login"), QStringLiteral("sbagliata"));
    EXPECT_EQ(wrong.status, 401);
    EXPECT_TRUE(wrong.body.contains("Email o password non corretti.")) << wrong.body.toStdString();
}

// No page may show the sign-in forms in a frame, and no cache may keep an answer that carries a token or a code.
TEST_F(SignInCodeTest, FormsCannotBeFramedAndTokensAreNotCached)
{
    const QString redirect = QStringLiteral("http://127.0.0.1:9/ritorno");
    const QString clientId = QJsonDocument::fromJson(
        loopbackExchange("127.0.0.1", port(), "POST", "/oauth/register",
            QJsonDocument(QJsonObject { { QStringLiteral("client_name"), QStringLiteral("Prova") },
                              { QStringLiteral("redirect_uris"), QJsonArray { redirect } } })
                .toJson(QJsonDocument::Compact))
            .body)
                                 .object()
                                 .value(QStringLiteral("client_id"))
                                 .toString();
    ASSERT_FALSE(clientId.isEmpty());
    const Started assistant = start();
    QUrlQuery query;
    for (const auto& [name, value] : FormFields { { QStringLiteral("client_id"), clientId },
             { QStringLiteral("redirect_uri"), redirect }, { QStringLiteral("response_type"), QStringLiteral("code") },
             { QStringLiteral("code_challenge"), challengeOf(assistant.verifier) },
             { QStringLiteral("code_challenge_method"), QStringLiteral("S256") },
             { QStringLiteral("state"), QStringLiteral("s") } })
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    const LoopbackAnswer authorizePage
        = loopbackExchange("127.0.0.1", port(), "GET", "/oauth/authorize?" + query.query(QUrl::FullyEncoded).toUtf8());
    FormFields authorizeFields = hiddenFields(authorizePage.body);
    authorizeFields.append({ QStringLiteral("email"), email });
    authorizeFields.append({ QStringLiteral("password"), kPassword });
    const LoopbackAnswer foreignAuthorize = loopbackExchange("127.0.0.1", port(), "POST", "/oauth/authorize",
        formOf(authorizeFields), kFormType + "Origin: https://evil.example\r\n");
    const LoopbackAnswer authorized = loopbackExchange("127.0.0.1", port(), "POST", "/oauth/authorize",
        formOf(authorizeFields), kFormType + "Origin: " + origin() + "\r\n");
    ASSERT_EQ(authorized.status, 302) << authorized.body.toStdString();
    const QString assistantCode
        = QUrlQuery(QUrl(QString::fromUtf8(authorized.header("Location")))).queryItemValue(QStringLiteral("code"));
    const LoopbackAnswer assistantToken = loopbackExchange("127.0.0.1", port(), "POST", "/oauth/token",
        formOf({ { QStringLiteral("grant_type"), QStringLiteral("authorization_code") },
            { QStringLiteral("code"), assistantCode }, { QStringLiteral("client_id"), clientId },
            { QStringLiteral("redirect_uri"), redirect }, { QStringLiteral("code_verifier"), assistant.verifier } }),
        kFormType);
    EXPECT_EQ(foreignAuthorize.status, 403) << foreignAuthorize.body.toStdString();
    FormFields withoutToken;
    for (const auto& field : authorizeFields)
        if (field.first != QStringLiteral("form_token"))
            withoutToken.append(field);
    const LoopbackAnswer tokenless
        = loopbackExchange("127.0.0.1", port(), "POST", "/oauth/authorize", formOf(withoutToken), kFormType);

    const Started started = start();
    const LoopbackAnswer loginPage = page(started);
    const LoopbackAnswer loggedIn = submit(hiddenFields(loginPage.body));
    const Returned returned = returnedBy(loggedIn.body);
    const QByteArray credentials = QJsonDocument(
        QJsonObject { { QStringLiteral("email"), QStringLiteral("nuova@example.com") },
            { QStringLiteral("password"),
                kPassword } }).toJson(QJsonDocument::Compact);
    const LoopbackAnswer signedUp = loopbackExchange("127.0.0.1", port(), "POST", "/api/auth/signup", credentials);
    const LoopbackAnswer apiLogin = loopbackExchange("127.0.0.1", port(), "POST", "/api/auth/login", credentials);
    const LoopbackAnswer traded = exchange(returned.code, started.state, started.verifier);

    const struct {
        const char* name;
        const LoopbackAnswer& answer;
        int status;
        bool isFormPage;
    } rows[] = {
        { "GET /login", loginPage, 200, true },
        { "POST /login", loggedIn, 200, true },
        { "GET /oauth/authorize", authorizePage, 200, true },
        { "POST /oauth/authorize from elsewhere", foreignAuthorize, 403, true },
        { "POST /oauth/authorize without its token", tokenless, 403, true },
        { "POST /api/auth/signup", signedUp, 201, false },
        { "POST /api/auth/login", apiLogin, 200, false },
        { "POST /api/auth/exchange", traded, 200, false },
        { "POST /oauth/token", assistantToken, 200, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.answer.status, row.status) << row.answer.body.toStdString();
        EXPECT_EQ(row.answer.header("Cache-Control"), "no-store");
        if (row.isFormPage) {
            EXPECT_EQ(row.answer.header("X-Frame-Options"), "DENY");
            EXPECT_EQ(row.answer.header("Content-Security-Policy"), "frame-ancestors 'none'");
            EXPECT_EQ(row.answer.header("Referrer-Policy"), "no-referrer");
        }
    }
}

} // namespace
