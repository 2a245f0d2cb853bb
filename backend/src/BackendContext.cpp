/*
 * Turns the results of the stores and limiters into HTTP replies for the route groups, and reads
 * the parts of a request they share. A guard that gives a route an account or a bool has already
 * written the refusal when it fails, so the route only has to return. The password check differs:
 * it hands back a status and a wait and leaves the reply to its caller. Error replies end in the
 * same JSON writer, so clients meet one shape whatever went wrong.
 */
#include "BackendContext.h"

#include "ClientAddress.h"
#include "PasswordHash.h"

#include <QJsonDocument>

#include <httplib.h>

std::optional<AccountStore::Account> BackendContext::authenticate(
    const httplib::Request& request, httplib::Response& response) const
{
    // A missing or malformed header skips the store lookup and ends in the same 401 as a token no
    // account answers to.
    const std::optional<QString> token = BackendHttp::bearerToken(request);
    std::optional<AccountStore::Account> account = token ? accounts.accountForToken(*token) : std::nullopt;
    if (!account)
        BackendHttp::replyError(response, 401, QStringLiteral("unauthorized"));
    return account;
}

BackendContext::SignIn BackendContext::checkSignIn(
    const httplib::Request& request, const QString& email, const QString& password)
{
    const QString key = AccountStore::emailKey(email);
    const std::string address = clientAddress(request);
    SignIn result;
    // begin and finish get the same key and address, so the outcome is booked where the attempt
    // was opened. When begin asks for a wait, the password is not checked and finish is not
    // called.
    result.retryAfter = signIns.begin(key, address).retryAfter;
    if (result.retryAfter > 0) {
        result.status = 429;
        return result;
    }
    AccountStore::Error error = AccountStore::Error::none;
    result.account = accounts.verifyCredentials(email, password, &error);
    if (result.account) {
        signIns.finish(key, address, SignInAttempts::Outcome::right);
        result.status = 200;
        return result;
    }
    // No account together with Error::none means the password was checked and did not match, and
    // status keeps its default 401. With another error nothing was judged, so the attempt is
    // reported as unchecked, not as a wrong guess.
    signIns.finish(key, address,
        error == AccountStore::Error::none ? SignInAttempts::Outcome::wrong : SignInAttempts::Outcome::unchecked);
    if (error == AccountStore::Error::busy) {
        result.status = 503;
        result.retryAfter = PasswordHash::retryAfterSeconds();
    } else if (error != AccountStore::Error::none) {
        result.status = 500;
    }
    return result;
}

std::string BackendContext::clientAddress(const httplib::Request& request) const
{
    return ClientAddress::of(request, trustedProxy);
}

bool BackendContext::allowAnonymousWrite(const httplib::Request& request, httplib::Response& response)
{
    const AnonymousWrites::Verdict verdict
        = anonymousWrites.take(clientAddress(request), std::int64_t(request.body.size()));
    switch (verdict.refusal) {
    case AnonymousWrites::Refusal::none:
        return true;
    case AnonymousWrites::Refusal::address:
        BackendHttp::replyTryLater(response, 429, verdict.retryAfter);
        break;
    case AnonymousWrites::Refusal::everyone:
        BackendHttp::replyError(response, 429, QStringLiteral("too_many_requests"),
            QStringLiteral("too many writes without an account on this service; try again in %1 s")
                .arg(verdict.retryAfter));
        // replyError sets no Retry-After, so this branch, which words its own message, has to add
        // the header itself.
        response.set_header("Retry-After", std::to_string(verdict.retryAfter));
        break;
    case AnonymousWrites::Refusal::storeFull:
        BackendHttp::replyError(response, 507, QStringLiteral("storage_full"),
            QStringLiteral("the store for writes without an account is full"));
        break;
    }
    return false;
}

void BackendHttp::replyTryLater(httplib::Response& response, int status, int retryAfter)
{
    // With 429 and 12 the client gets too_many_requests, "try again in 12 s" and Retry-After: 12;
    // a status other than 429 is named busy.
    replyError(response, status, status == 429 ? QStringLiteral("too_many_requests") : QStringLiteral("busy"),
        QStringLiteral("try again in %1 s").arg(retryAfter));
    response.set_header("Retry-After", std::to_string(retryAfter));
}

void BackendHttp::replyJson(httplib::Response& response, int status, const QJsonObject& body)
{
    response.status = status;
    response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void BackendHttp::replyError(httplib::Response& response, int status, const QString& code, const QString& message)
{
    QJsonObject body { { QStringLiteral("error"), code } };
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    replyJson(response, status, body);
}

void BackendHttp::replyStoreFailed(httplib::Response& response, const Database& database)
{
    const QString fault = database.storageFault();
    if (fault.isEmpty())
        replyError(response, 500, QStringLiteral("store_failed"));
    else
        replyError(response, 507, QStringLiteral("insufficient_storage"), fault);
}

std::optional<QJsonObject> BackendHttp::jsonBody(const httplib::Request& request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    // A top-level array parses without error as well, hence the separate isObject check.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> BackendHttp::bearerToken(const httplib::Request& request)
{
    const QString header = QString::fromStdString(request.get_header_value("Authorization"));
    const QString prefix = QStringLiteral("Bearer ");
    // The prefix is matched with its exact case and one space: "Bearer abc" gives "abc", while
    // "Bearer " with nothing behind it gives none.
    if (!header.startsWith(prefix) || header.size() == prefix.size())
        return std::nullopt;
    return header.mid(prefix.size());
}

QJsonObject BackendHttp::userJson(const AccountStore::Account& account)
{
    return {
        { QStringLiteral("id"), account.id },
        { QStringLiteral("email"), account.email },
        { QStringLiteral("name"), account.name ? QJsonValue(*account.name) : QJsonValue(QJsonValue::Null) },
    };
}
