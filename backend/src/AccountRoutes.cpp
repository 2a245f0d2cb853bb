// The account service under /api/auth: sign-up, sign-in, the signed-in user, sign-out, deletion, profile.
#include "AccountDeletion.h"
#include "AccountRules.h"
#include "BackendContext.h"
#include "PasswordHash.h"
#include "SignInCodes.h"

#include <QJsonObject>

#include <httplib.h>

using namespace BackendHttp;

namespace {
// Both credentials as texts, or a 400 already answered.
bool readCredentials(const httplib::Request& request, httplib::Response& response, QString* email, QString* password)
{
    // A missing body, a missing key and a value that is not a string (a number, null) all get the
    // same 400. Empty strings pass here and are left to the caller's own checks.
    const std::optional<QJsonObject> body = jsonBody(request);
    if (!body || !body->value(QStringLiteral("email")).isString()
        || !body->value(QStringLiteral("password")).isString()) {
        replyError(response, 400, QStringLiteral("invalid_request"), QStringLiteral("email and password are required"));
        return false;
    }
    *email = body->value(QStringLiteral("email")).toString();
    *password = body->value(QStringLiteral("password")).toString();
    return true;
}

// An answer that carries a token: no cache on the way may keep it.
void replyIssued(httplib::Response& response, int status, const AccountStore::Issued& issued)
{
    response.set_header("Cache-Control", "no-store");
    replyJson(response, status,
        { { QStringLiteral("token"), issued.token }, { QStringLiteral("user"), userJson(issued.account) } });
}
} // namespace

// The handlers keep a reference to the context, not a copy, so it must outlive the server they are
// added to.
void addAccountRoutes(httplib::Server& server, BackendContext& context)
{
    server.Post("/api/auth/signup", [&context](const httplib::Request& request, httplib::Response& response) {
        QString email;
        QString password;
        if (!readCredentials(request, response, &email, &password))
            return;
        // This check is cheap and comes before signUp, which hashes the password, so a request
        // that breaks the rules never reaches the slow step. The problem's text is itself the
        // error code of the answer.
        if (const std::optional<QString> problem = AccountRules::signUpProblem(email, password)) {
            replyError(response, 400, *problem);
            return;
        }
        AccountStore::Error error = AccountStore::Error::none;
        const std::string address = context.clientAddress(request);
        // The address goes along so that the hashing queue can count this client's share.
        const std::optional<AccountStore::Issued> issued = context.accounts.signUp(email, password, &error, address);
        if (issued)
            context.signIns.remember(AccountStore::emailKey(email), address);
        // The errors with an answer of their own are sorted out first; what is left without an
        // issued token is a store failure. Both waiting cases take their delay from PasswordHash,
        // but 503 speaks of the whole queue and 429 of this client's share.
        if (error == AccountStore::Error::busy)
            replyTryLater(response, 503, PasswordHash::retryAfterSeconds());
        else if (error == AccountStore::Error::overShare)
            replyTryLater(response, 429, PasswordHash::retryAfterSeconds());
        else if (error == AccountStore::Error::emailTaken)
            replyError(response, 409, QStringLiteral("email_taken"));
        else if (!issued)
            replyStoreFailed(response, context.database);
        else
            replyIssued(response, 201, *issued);
    });

    server.Post("/api/auth/login", [&context](const httplib::Request& request, httplib::Response& response) {
        QString email;
        QString password;
        if (!readCredentials(request, response, &email, &password))
            return;
        const BackendContext::SignIn signIn = context.checkSignIn(request, email, password);
        // A token is made only when checkSignIn gave an account, so a refused sign-in writes
        // nothing to the tokens table.
        const std::optional<AccountStore::Issued> issued
            = signIn.account ? context.accounts.issueSignIn(*signIn.account) : std::nullopt;
        // The status has to be read before issued: a refusal leaves issued empty as well, and
        // would otherwise be answered as a store failure.
        if (signIn.status == 429 || signIn.status == 503)
            replyTryLater(response, signIn.status, signIn.retryAfter);
        else if (signIn.status == 401)
            replyError(response, 401, QStringLiteral("invalid_credentials"));
        else if (!issued)
            replyStoreFailed(response, context.database);
        else
            replyIssued(response, 200, *issued);
    });

    // The browser sign-in's last step: the program trades the page's one-time code, with the state and the verifier
    // it made for that sign-in, for the account's token.
    server.Post("/api/auth/exchange", [&context](const httplib::Request& request, httplib::Response& response) {
        const std::optional<QJsonObject> body = jsonBody(request);
        // Gives an empty text for a missing body, a missing key or a value that is not a string. A
        // malformed request therefore has no answer of its own here and reaches redeem with empty
        // texts.
        const auto text
            = [&body](const char* key) { return body ? body->value(QLatin1String(key)).toString() : QString(); };
        const std::optional<QString> accountId
            = SignInCodes::redeem(context.database, text("code"), text("state"), text("code_verifier"));
        // Redeeming gives only an id, so the account is read anew. Each step of this chain runs
        // only when the one before it gave a value.
        const std::optional<AccountStore::Account> account
            = accountId ? context.accounts.accountById(*accountId) : std::nullopt;
        const std::optional<AccountStore::Issued> issued
            = account ? context.accounts.issueSignIn(*account) : std::nullopt;
        // No id means that the code was not accepted, which is the caller's error. An id without a
        // token means that the account could not be read or the token not stored, which is a 500.
        if (!accountId)
            replyError(response, 400, QStringLiteral("invalid_grant"));
        else if (!issued)
            replyError(response, 500, QStringLiteral("store_failed"));
        else
            replyIssued(response, 200, *issued);
    });

    server.Get("/api/auth/me", [&context](const httplib::Request& request, httplib::Response& response) {
        // Without an account nothing is added here: the response stays as authenticate left it.
        // The other handlers that need a signed-in user return early for the same reason.
        if (const auto account = context.authenticate(request, response))
            replyJson(response, 200, { { QStringLiteral("user"), userJson(*account) } });
    });

    server.Post("/api/auth/logout", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        // The token is dereferenced without a check, which relies on authenticate having just
        // accepted a bearer token from this same request.
        context.accounts.revokeToken(*bearerToken(request));
        // The assistants the user let in end with the sign-out.
        (void)context.accounts.revokeMcpTokens(account->id);
        response.status = 204;
    });

    server.Delete("/api/auth/account", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        // The id comes from the authenticated account and not from the request's content, so a
        // caller can delete only the account it is signed in to. context.audios must be set by the
        // time this runs.
        if (deleteAccountEverywhere(context.database, context.accounts, *context.audios, account->id))
            response.status = 204;
        else
            replyStoreFailed(response, context.database);
    });

    server.Post("/api/auth/profile", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const std::optional<QJsonObject> body = jsonBody(request);
        if (!body) {
            replyError(response, 400, QStringLiteral("invalid_request"));
            return;
        }
        // Tells "not given" from "given as empty". With {"name": "", "profession": null} the name
        // is overwritten with an empty text and the profession stays as it was, because null is
        // not a string.
        const auto textMember = [&](const QString& key) -> std::optional<QString> {
            const QJsonValue value = body->value(key);
            return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        // A body with neither member is no error: nothing is written and the current account comes
        // back.
        const auto updated = context.accounts.updateProfile(
            account->id, textMember(QStringLiteral("name")), textMember(QStringLiteral("profession")));
        if (!updated)
            replyStoreFailed(response, context.database);
        else
            replyJson(response, 200, { { QStringLiteral("user"), userJson(*updated) } });
    });
}
