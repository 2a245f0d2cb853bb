// The account service under /api/auth: sign-up, sign-in, the signed-in user, sign-out, deletion, profile.
#include "AccountDeletion.h"
#include "AccountRules.h"
#include "BackendContext.h"
#include "PasswordHash.h"

#include <QJsonObject>

#include <httplib.h>

using namespace BackendHttp;

namespace {
// Both credentials as texts, or a 400 already answered.
bool readCredentials(const httplib::Request& request, httplib::Response& response, QString* email, QString* password)
{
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

QJsonObject issuedJson(const AccountStore::Issued& issued)
{
    return { { QStringLiteral("token"), issued.token }, { QStringLiteral("user"), userJson(issued.account) } };
}
} // namespace

void addAccountRoutes(httplib::Server& server, BackendContext& context)
{
    server.Post("/api/auth/signup", [&context](const httplib::Request& request, httplib::Response& response) {
        QString email;
        QString password;
        if (!readCredentials(request, response, &email, &password))
            return;
        if (const std::optional<QString> problem = AccountRules::signUpProblem(email, password)) {
            replyError(response, 400, *problem);
            return;
        }
        AccountStore::Error error = AccountStore::Error::none;
        const std::optional<AccountStore::Issued> issued = context.accounts.signUp(email, password, &error);
        if (issued)
            context.signIns.succeeded(AccountStore::emailKey(email), request.remote_addr);
        if (error == AccountStore::Error::busy)
            replyTryLater(response, 503, PasswordHash::retryAfterSeconds());
        else if (error == AccountStore::Error::emailTaken)
            replyError(response, 409, QStringLiteral("email_taken"));
        else if (!issued)
            replyError(response, 500, QStringLiteral("store_failed"));
        else
            replyJson(response, 201, issuedJson(*issued));
    });

    server.Post("/api/auth/login", [&context](const httplib::Request& request, httplib::Response& response) {
        QString email;
        QString password;
        if (!readCredentials(request, response, &email, &password))
            return;
        const BackendContext::SignIn signIn = context.checkSignIn(request, email, password);
        const std::optional<AccountStore::Issued> issued
            = signIn.account ? context.accounts.issueSignIn(*signIn.account) : std::nullopt;
        if (signIn.status == 429 || signIn.status == 503)
            replyTryLater(response, signIn.status, signIn.retryAfter);
        else if (signIn.status == 401)
            replyError(response, 401, QStringLiteral("invalid_credentials"));
        else if (!issued)
            replyError(response, 500, QStringLiteral("store_failed"));
        else
            replyJson(response, 200, issuedJson(*issued));
    });

    server.Get("/api/auth/me", [&context](const httplib::Request& request, httplib::Response& response) {
        if (const auto account = context.authenticate(request, response))
            replyJson(response, 200, { { QStringLiteral("user"), userJson(*account) } });
    });

    server.Post("/api/auth/logout", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        context.accounts.revokeToken(*bearerToken(request));
        // The assistants the user let in end with the sign-out.
        (void)context.accounts.revokeMcpTokens(account->id);
        response.status = 204;
    });

    server.Delete("/api/auth/account", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        if (deleteAccountEverywhere(context.database, context.accounts, *context.audios, account->id))
            response.status = 204;
        else
            replyError(response, 500, QStringLiteral("store_failed"));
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
        const auto textMember = [&](const QString& key) -> std::optional<QString> {
            const QJsonValue value = body->value(key);
            return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        const auto updated = context.accounts.updateProfile(
            account->id, textMember(QStringLiteral("name")), textMember(QStringLiteral("profession")));
        if (!updated)
            replyError(response, 500, QStringLiteral("store_failed"));
        else
            replyJson(response, 200, { { QStringLiteral("user"), userJson(*updated) } });
    });
}
