// How an outside assistant gets a token for /mcp without ever seeing the account's own: the protocol's
// authorization. The assistant finds the authorization server from /mcp's 401 (protected-resource
// metadata), registers itself as a client, sends the user to the sign-in page here with a PKCE challenge,
// and trades the code it gets back for a token that opens /mcp and nothing else.
#include "BackendContext.h"
#include "Database.h"
#include "McpAuthorization.h"
#include "PasswordHash.h"
#include "RouteTables.h"
#include "SignInCodes.h"
#include "SignInForms.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <httplib.h>

using namespace BackendHttp;

namespace {
const std::initializer_list<const char*> oauthSchema = {
    "CREATE TABLE IF NOT EXISTS oauth_clients (client_id TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " redirect_uris TEXT NOT NULL, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS oauth_codes (code_hash TEXT PRIMARY KEY, client_id TEXT NOT NULL,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, redirect_uri TEXT NOT NULL,"
    " challenge TEXT NOT NULL, created_at INTEGER NOT NULL)",
};
constexpr qint64 kCodeLifetimeSeconds = 600;
constexpr qsizetype kMaxRedirects = 10;
constexpr qsizetype kMaxClientNameLength = 100;

QJsonObject protectedResource(const BackendContext& context)
{
    const QString origin = McpAuthorization::origin(context);
    return {
        { QStringLiteral("resource"), origin + QStringLiteral("/mcp") },
        { QStringLiteral("authorization_servers"), QJsonArray { origin } },
        { QStringLiteral("bearer_methods_supported"), QJsonArray { QStringLiteral("header") } },
        { QStringLiteral("scopes_supported"), QJsonArray { QStringLiteral("mcp") } },
    };
}

QJsonObject authorizationServer(const BackendContext& context)
{
    const QString origin = McpAuthorization::origin(context);
    return {
        { QStringLiteral("issuer"), origin },
        { QStringLiteral("authorization_endpoint"), origin + QStringLiteral("/oauth/authorize") },
        { QStringLiteral("token_endpoint"), origin + QStringLiteral("/oauth/token") },
        { QStringLiteral("registration_endpoint"), origin + QStringLiteral("/oauth/register") },
        { QStringLiteral("response_types_supported"), QJsonArray { QStringLiteral("code") } },
        { QStringLiteral("grant_types_supported"), QJsonArray { QStringLiteral("authorization_code") } },
        { QStringLiteral("code_challenge_methods_supported"), QJsonArray { QStringLiteral("S256") } },
        { QStringLiteral("token_endpoint_auth_methods_supported"), QJsonArray { QStringLiteral("none") } },
        { QStringLiteral("scopes_supported"), QJsonArray { QStringLiteral("mcp") } },
    };
}

QUrlQuery authorizeForm(const httplib::Request& request)
{
    QString body = QString::fromUtf8(QByteArray::fromStdString(request.body));
    body.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrlQuery(body);
}

QString formField(const QUrlQuery& form, const char* name)
{
    return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// The redirect addresses a client registered; none when the client is unknown.
std::optional<QStringList> registeredRedirects(Database& database, const QString& clientId)
{
    std::lock_guard guard(database.lock());
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("SELECT redirect_uris FROM oauth_clients WHERE client_id = ?"));
    query.addBindValue(clientId);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool isRedirectAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.fragment().isEmpty()
        && (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http"));
}

// What the authorization request carries through the sign-in form.
struct Authorization {
    QString clientId;
    QString redirectUri;
    QString challenge;
    QString state;

    // What the form's token vouches for: a page cannot swap the assistant, its address or its challenge.
    [[nodiscard]] QStringList boundFields() const
    {
        return { QStringLiteral("authorize"), clientId, redirectUri, challenge, state };
    }
};

// The request's problem that cannot be sent back to the client (unknown client or address); empty when none.
QString badAuthorization(Database& database, const Authorization& a)
{
    const std::optional<QStringList> redirects = registeredRedirects(database, a.clientId);
    if (!redirects)
        return QStringLiteral("This assistant is not registered.");
    if (!redirects->contains(a.redirectUri))
        return QStringLiteral("This return address was not registered by the assistant.");
    return {};
}

QString authorizePage(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<h1>%1</h1>\n%2</body></html>\n")
        .arg(title.toHtmlEscaped(), body);
}

QString signInForm(const Authorization& a, const QString& clientName, const QString& email, const QString& error)
{
    QString body = QStringLiteral("<p>%1 asks to read your dictations and to leave terms and snippets for you.</p>\n")
                       .arg(clientName.toHtmlEscaped());
    if (!error.isEmpty())
        body += QStringLiteral("<p id=\"error\" role=\"alert\">%1</p>\n").arg(error.toHtmlEscaped());
    body += QStringLiteral("<form method=\"post\" action=\"/oauth/authorize\">\n");
    const std::pair<const char*, QString> hidden[] = { { "client_id", a.clientId }, { "redirect_uri", a.redirectUri },
        { "code_challenge", a.challenge }, { "state", a.state } };
    for (const auto& [name, value] : hidden)
        body += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">\n")
                    .arg(QLatin1String(name), value.toHtmlEscaped());
    body += SignInForms::tokenField(SignInForms::formToken(a.boundFields()));
    body += QStringLiteral("<label>Email <input type=\"email\" name=\"email\" value=\"%1\" required></label>\n"
                           "<label>Password <input type=\"password\" name=\"password\" required></label>\n"
                           "<button type=\"submit\">Allow</button>\n</form>\n")
                .arg(email.toHtmlEscaped());
    return authorizePage(QStringLiteral("Connect an assistant to Quenvale"), body);
}

void replyAuthorizePage(httplib::Response& response, int status, const QString& page)
{
    SignInForms::replyPage(response, status, page);
}

QString clientName(Database& database, const QString& clientId)
{
    std::lock_guard guard(database.lock());
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("SELECT name FROM oauth_clients WHERE client_id = ?"));
    query.addBindValue(clientId);
    return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("An assistant");
}

void tokenError(httplib::Response& response, const QString& code)
{
    replyJson(response, 400, { { QStringLiteral("error"), code } });
}
} // namespace

QString McpAuthorization::origin(const BackendContext& context)
{
    QString origin = context.publicAddress;
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

void McpAuthorization::challenge(const BackendContext& context, httplib::Response& response)
{
    replyError(response, 401, QStringLiteral("unauthorized"));
    response.set_header("WWW-Authenticate",
        QStringLiteral("Bearer resource_metadata=\"%1/.well-known/oauth-protected-resource/mcp\"")
            .arg(origin(context))
            .toStdString());
}

std::optional<AccountStore::Account> McpAuthorization::authenticate(
    BackendContext& context, const httplib::Request& request, httplib::Response& response)
{
    const std::optional<QString> token = bearerToken(request);
    std::optional<AccountStore::Account> account;
    if (token) {
        account = context.accounts.accountForMcpToken(*token);
        if (!account)
            account = context.accounts.accountForToken(*token);
    }
    if (!account)
        challenge(context, response);
    return account;
}

void addMcpOAuthRoutes(httplib::Server& server, BackendContext& context)
{
    for (const char* path : { "/.well-known/oauth-protected-resource", "/.well-known/oauth-protected-resource/mcp" })
        server.Get(path, [&context](const httplib::Request&, httplib::Response& response) {
            replyJson(response, 200, protectedResource(context));
        });
    for (const char* path : { "/.well-known/oauth-authorization-server", "/.well-known/openid-configuration" })
        server.Get(path, [&context](const httplib::Request&, httplib::Response& response) {
            replyJson(response, 200, authorizationServer(context));
        });

    server.Post("/oauth/register", [&context](const httplib::Request& request, httplib::Response& response) {
        if (!context.allowAnonymousWrite(request, response)
            || !prepareRouteTables(context.database, oauthSchema, response))
            return;
        const std::optional<QJsonObject> body = jsonBody(request);
        const QJsonArray redirects = body ? body->value(QStringLiteral("redirect_uris")).toArray() : QJsonArray();
        QStringList addresses;
        for (const QJsonValue& value : redirects)
            if (isRedirectAddress(value.toString()))
                addresses.append(value.toString());
        if (!body || redirects.isEmpty() || addresses.size() != redirects.size() || addresses.size() > kMaxRedirects) {
            replyJson(response, 400,
                { { QStringLiteral("error"), QStringLiteral("invalid_redirect_uri") },
                    { QStringLiteral("error_description"), QStringLiteral("one to ten http or https addresses") } });
            return;
        }
        QString name = body->value(QStringLiteral("client_name")).toString().simplified().left(kMaxClientNameLength);
        if (name.isEmpty())
            name = QStringLiteral("MCP client");
        const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        {
            std::lock_guard guard(context.database.lock());
            QSqlQuery query(context.database.connection());
            query.prepare(QStringLiteral(
                "INSERT INTO oauth_clients (client_id, name, redirect_uris, created_at) VALUES (?, ?, ?, ?)"));
            query.addBindValue(clientId);
            query.addBindValue(name);
            query.addBindValue(addresses.join(QLatin1Char('\n')));
            query.addBindValue(now);
            if (!query.exec()) {
                replyStoreFailed(response, context.database);
                return;
            }
        }
        replyJson(response, 201,
            { { QStringLiteral("client_id"), clientId }, { QStringLiteral("client_id_issued_at"), now },
                { QStringLiteral("client_name"), name },
                { QStringLiteral("redirect_uris"), QJsonArray::fromStringList(addresses) },
                { QStringLiteral("grant_types"), QJsonArray { QStringLiteral("authorization_code") } },
                { QStringLiteral("response_types"), QJsonArray { QStringLiteral("code") } },
                { QStringLiteral("token_endpoint_auth_method"), QStringLiteral("none") } });
    });

    server.Get("/oauth/authorize", [&context](const httplib::Request& request, httplib::Response& response) {
        if (!prepareRouteTables(context.database, oauthSchema, response))
            return;
        const auto param
            = [&request](const char* name) { return QString::fromStdString(request.get_param_value(name)); };
        const Authorization a { param("client_id"), param("redirect_uri"), param("code_challenge"), param("state") };
        if (const QString problem = badAuthorization(context.database, a); !problem.isEmpty()) {
            replyAuthorizePage(response, 400,
                authorizePage(QStringLiteral("Cannot connect"), QStringLiteral("<p>%1</p>\n").arg(problem)));
            return;
        }
        if (param("response_type") != QStringLiteral("code") || a.challenge.isEmpty()
            || param("code_challenge_method") != QStringLiteral("S256")) {
            QUrl back(a.redirectUri);
            QUrlQuery query(back);
            query.addQueryItem(QStringLiteral("error"), QStringLiteral("invalid_request"));
            if (!a.state.isEmpty())
                query.addQueryItem(QStringLiteral("state"), a.state);
            back.setQuery(query);
            response.set_redirect(back.toString(QUrl::FullyEncoded).toStdString());
            return;
        }
        replyAuthorizePage(response, 200, signInForm(a, clientName(context.database, a.clientId), {}, {}));
    });

    server.Post("/oauth/authorize", [&context](const httplib::Request& request, httplib::Response& response) {
        if (!prepareRouteTables(context.database, oauthSchema, response))
            return;
        const QUrlQuery form = authorizeForm(request);
        const Authorization a { formField(form, "client_id"), formField(form, "redirect_uri"),
            formField(form, "code_challenge"), formField(form, "state") };
        if (const QString problem = badAuthorization(context.database, a);
            !problem.isEmpty() || a.challenge.isEmpty()) {
            replyAuthorizePage(response, 400,
                authorizePage(QStringLiteral("Cannot connect"), QStringLiteral("<p>%1</p>\n").arg(problem)));
            return;
        }
        // Only the form this service showed, sent from its own page, may ask for the password's check.
        if (!SignInForms::fromOwnPage(request, context)
            || !SignInForms::isFormToken(formField(form, "form_token"), a.boundFields())) {
            replyAuthorizePage(response, 403,
                authorizePage(QStringLiteral("Cannot connect"),
                    QStringLiteral("<p id=\"error\" role=\"alert\">This form was not sent from this page, or it"
                                   " waited too long. Start connecting again from the assistant.</p>\n")));
            return;
        }
        const QString email = formField(form, "email");
        const BackendContext::SignIn signIn = context.checkSignIn(request, email, formField(form, "password"));
        const auto& account = signIn.account;
        if (!account) {
            if (signIn.retryAfter > 0)
                response.set_header("Retry-After", std::to_string(signIn.retryAfter));
            const QString problem = signIn.status == 429 ? QStringLiteral("Too many attempts. Try again in a moment.")
                : signIn.status == 503                   ? QStringLiteral("The service is busy. Try again in a moment.")
                : signIn.status == 401                   ? QStringLiteral("Wrong email or password.")
                                                         : QStringLiteral("Something went wrong. Try again.");
            replyAuthorizePage(
                response, signIn.status, signInForm(a, clientName(context.database, a.clientId), email, problem));
            return;
        }
        const QString code = PasswordHash::newToken();
        {
            std::lock_guard guard(context.database.lock());
            QSqlQuery query(context.database.connection());
            query.prepare(QStringLiteral("INSERT INTO oauth_codes (code_hash, client_id, account_id, redirect_uri,"
                                         " challenge, created_at) VALUES (?, ?, ?, ?, ?, ?)"));
            query.addBindValue(PasswordHash::tokenDigest(code));
            query.addBindValue(a.clientId);
            query.addBindValue(account->id);
            query.addBindValue(a.redirectUri);
            query.addBindValue(a.challenge);
            query.addBindValue(QDateTime::currentSecsSinceEpoch());
            if (!query.exec()) {
                replyStoreFailed(response, context.database);
                return;
            }
        }
        QUrl back(a.redirectUri);
        QUrlQuery query(back);
        query.addQueryItem(QStringLiteral("code"), code);
        if (!a.state.isEmpty())
            query.addQueryItem(QStringLiteral("state"), a.state);
        back.setQuery(query);
        response.set_redirect(back.toString(QUrl::FullyEncoded).toStdString());
    });

    server.Post("/oauth/token", [&context](const httplib::Request& request, httplib::Response& response) {
        if (!prepareRouteTables(context.database, oauthSchema, response))
            return;
        const QUrlQuery form = authorizeForm(request);
        if (formField(form, "grant_type") != QStringLiteral("authorization_code")) {
            tokenError(response, QStringLiteral("unsupported_grant_type"));
            return;
        }
        QString accountId;
        {
            std::lock_guard guard(context.database.lock());
            QSqlQuery query(context.database.connection());
            const QString codeHash = PasswordHash::tokenDigest(formField(form, "code"));
            query.prepare(QStringLiteral("SELECT client_id, account_id, redirect_uri, challenge, created_at"
                                         " FROM oauth_codes WHERE code_hash = ?"));
            query.addBindValue(codeHash);
            if (!query.exec() || !query.next()) {
                tokenError(response, QStringLiteral("invalid_grant"));
                return;
            }
            // A code is good once, whatever the outcome of this request.
            QSqlQuery used(context.database.connection());
            used.prepare(QStringLiteral("DELETE FROM oauth_codes WHERE code_hash = ?"));
            used.addBindValue(codeHash);
            used.exec();
            const bool matches = query.value(0).toString() == formField(form, "client_id")
                && query.value(2).toString() == formField(form, "redirect_uri")
                && query.value(3).toString() == SignInCodes::challengeOf(formField(form, "code_verifier"))
                && query.value(4).toLongLong() >= QDateTime::currentSecsSinceEpoch() - kCodeLifetimeSeconds;
            if (!matches) {
                tokenError(response, QStringLiteral("invalid_grant"));
                return;
            }
            accountId = query.value(1).toString();
        }
        const std::optional<QString> token = context.accounts.issueMcpToken(
            accountId, formField(form, "client_id"), clientName(context.database, formField(form, "client_id")));
        if (!token) {
            replyStoreFailed(response, context.database);
            return;
        }
        response.set_header("Cache-Control", "no-store");
        replyJson(response, 200,
            { { QStringLiteral("access_token"), *token }, { QStringLiteral("token_type"), QStringLiteral("Bearer") },
                { QStringLiteral("expires_in"), AccountStore::tokenLifetimeSeconds },
                { QStringLiteral("scope"), QStringLiteral("mcp") } });
    });
}
