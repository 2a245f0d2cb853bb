/*
 * Turns each account operation into at most one HTTP request and its reply into a typed outcome.
 * Requests go through AuthClient::send, which separates a missing reply from one with a status;
 * the calling function then judges the status and decodes JSON only on success. Signup, login and
 * the code exchange share postJson and decodeAuthResponse, while logout and deletion share
 * sendTokenOnly. No session is kept here: the base URL and the token come in with each call.
 */
#include "account/AuthClient.h"

#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

using namespace std::chrono_literals;

namespace {
constexpr std::chrono::milliseconds accountTimeout = 15s;
constexpr std::chrono::milliseconds deleteTimeout = 20s;

QUrl endpoint(const QUrl& base, const QString& component)
{
    QUrl url = base;
    QString path = url.path();
    // Works with or without a trailing slash: base path "/api/auth" and component "me" give
    // "/api/auth/me". Without the added slash they would run together as "/api/authme".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + component);
    return url;
}

HttpRequest request(const QByteArray& method, const QUrl& url, std::chrono::milliseconds timeout)
{
    HttpRequest r;
    r.method = method;
    r.url = url;
    r.timeout = timeout;
    return r;
}

void addBearer(HttpRequest& r, const QString& token)
{
    r.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
}

// The body as text, invalid sequences replaced.
QString bodyText(const QByteArray& body)
{
    return QString::fromUtf8(body);
}

// Keeps the status and the body's text, so the caller can still see what an unexpected reply said.
AuthError serverError(const AuthClient::Reply& reply)
{
    return { AuthError::Case::server, {}, reply.status, bodyText(reply.body) };
}

// The decoder's rule for a JSON object reply; none with *error for anything else.
std::optional<QJsonObject> decodeObject(const QByteArray& body, QString* error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = QStringLiteral("risposta non decodificabile: ") + parse.errorString();
        return std::nullopt;
    }
    // Valid JSON with an array at the top is refused too. *error is written only on failure, so
    // callers read it only when no object comes back.
    if (!document.isObject()) {
        *error = QStringLiteral("risposta non decodificabile: oggetto atteso");
        return std::nullopt;
    }
    return document.object();
}

// All or nothing: the token must be a JSON string and the user must decode, otherwise the whole
// reply counts as a decoding failure even though the status was a success.
AuthOutcome<AuthClient::AuthResponse> decodeAuthResponse(const QByteArray& body)
{
    QString error;
    const std::optional<QJsonObject> object = decodeObject(body, &error);
    if (!object)
        return AuthOutcome<AuthClient::AuthResponse>::failed(AuthDecodingError { error });
    const QJsonValue token = object->value(QStringLiteral("token"));
    if (!token.isString())
        return AuthOutcome<AuthClient::AuthResponse>::failed(
            AuthDecodingError { QStringLiteral("token: testo atteso") });
    const std::optional<AuthUser> user = AuthUser::decode(object->value(QStringLiteral("user")), &error);
    if (!user)
        return AuthOutcome<AuthClient::AuthResponse>::failed(AuthDecodingError { error });
    return AuthOutcome<AuthClient::AuthResponse>::success({ token.toString(), *user });
}

// A POST of a JSON object to a route without a token.
std::variant<AuthClient::Reply, AuthError> postJson(const QUrl& base, const QString& component, const QJsonObject& body)
{
    HttpRequest r = request("POST", endpoint(base, component), accountTimeout);
    r.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return AuthClient::send(r);
}

enum class CredentialsKind { signup, login };

AuthOutcome<AuthClient::AuthResponse> postCredentials(
    const QUrl& base, CredentialsKind kind, const QString& email, const QString& password)
{
    using Outcome = AuthOutcome<AuthClient::AuthResponse>;
    const auto sent
        = postJson(base, kind == CredentialsKind::signup ? QStringLiteral("signup") : QStringLiteral("login"),
            QJsonObject { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } });
    // A transport error is passed on unchanged. Past this check the variant can only hold a Reply,
    // so the std::get below cannot throw.
    if (const auto* error = std::get_if<AuthError>(&sent))
        return Outcome::failed(*error);
    const auto& reply = std::get<AuthClient::Reply>(sent);
    // Each kind accepts just its own success code: a signup answered with 200 falls through to the
    // server error at the end.
    const int success = kind == CredentialsKind::signup ? 201 : 200;
    if (reply.status == success)
        return decodeAuthResponse(reply.body);
    // Applies to both kinds, so a login answered with 400 also ends as weakPassword or
    // invalidEmail.
    if (reply.status == 400)
        return Outcome::failed(AuthClient::badRequestError(bodyText(reply.body)));
    // 409 has a meaning only for signup and 401 only for login; the other way round they are plain
    // server errors.
    if (kind == CredentialsKind::signup && reply.status == 409)
        return Outcome::failed(AuthError { AuthError::Case::emailTaken });
    if (kind == CredentialsKind::login && reply.status == 401)
        return Outcome::failed(AuthError { AuthError::Case::invalidCredentials });
    return Outcome::failed(serverError(reply));
}

// logout and deleteAccount: 200 or 204, 401 unauthorized, anything else a server error.
AuthOutcome<AuthDone> sendTokenOnly(HttpRequest r, const QString& token)
{
    // r is taken by value, so the header is added to this function's own copy.
    addBearer(r, token);
    const auto sent = AuthClient::send(r);
    if (const auto* error = std::get_if<AuthError>(&sent))
        return AuthOutcome<AuthDone>::failed(*error);
    const auto& reply = std::get<AuthClient::Reply>(sent);
    if (reply.status == 200 || reply.status == 204)
        return AuthOutcome<AuthDone>::success({});
    if (reply.status == 401)
        return AuthOutcome<AuthDone>::failed(AuthError { AuthError::Case::unauthorized });
    return AuthOutcome<AuthDone>::failed(serverError(reply));
}
} // namespace

QUrl AuthClient::baseURL()
{
    // Has no trailing slash; endpoint adds one when a route is appended.
    return endpoint(apiBaseURL(), QStringLiteral("api/auth"));
}

std::variant<AuthClient::Reply, AuthError> AuthClient::send(const HttpRequest& r)
{
    const HttpResult result = HttpClient::perform(r);
    // A result without an error but with no positive status is treated as a network failure as
    // well, so a Reply always carries a status above 0. What that status means is left to the
    // caller.
    if (result.error != HttpError::none || result.response.status <= 0) {
        const QString why = result.error != HttpError::none ? HttpClient::describe(result) : QStringLiteral("no reply");
        // Names the method, the path and the reason, but not the headers or the body, where the
        // bearer token and the password travel.
        qv::log(QStringLiteral("account: %1 %2 failed: %3").arg(QString::fromLatin1(r.method), r.url.path(), why));
        return AuthError { AuthError::Case::network, why };
    }
    return Reply { result.response.body, result.response.status };
}

AuthOutcome<AuthUser> AuthClient::me(const QUrl& base, const QString& token)
{
    HttpRequest r = request("GET", endpoint(base, QStringLiteral("me")), accountTimeout);
    addBearer(r, token);
    r.headers.append({ "X-QV-Version", appVersion().toUtf8() });
    r.headers.append({ QByteArray("X-QV-Platform"), QByteArray("linux") });
    const auto sent = send(r);
    if (const auto* error = std::get_if<AuthError>(&sent))
        return AuthOutcome<AuthUser>::failed(*error);
    const auto& reply = std::get<Reply>(sent);
    // Kept apart from the other statuses so that the caller can tell a refused token from a server
    // fault.
    if (reply.status == 401)
        return AuthOutcome<AuthUser>::failed(AuthError { AuthError::Case::unauthorized });
    if (reply.status != 200)
        return AuthOutcome<AuthUser>::failed(serverError(reply));
    QString error;
    const std::optional<QJsonObject> object = decodeObject(reply.body, &error);
    // If the body was no object, error is already set by decodeObject; otherwise AuthUser::decode
    // receives it. One check of user therefore covers both failures.
    const std::optional<AuthUser> user
        = object ? AuthUser::decode(object->value(QStringLiteral("user")), &error) : std::nullopt;
    if (!user)
        return AuthOutcome<AuthUser>::failed(AuthDecodingError { error });
    return AuthOutcome<AuthUser>::success(*user);
}

std::optional<AuthError> AuthClient::validateSignup(const QString& email, const QString& password)
{
    // Length is counted in graphemes, not QChars: seven flag emoji take 28 QChars but count as 7
    // and are too short. The password is tested first, so when both inputs are bad weakPassword is
    // reported.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, password);
    int characters = 0;
    while (finder.toNextBoundary() != -1)
        ++characters;
    if (characters < 8)
        return AuthError { AuthError::Case::weakPassword };
    // A loose filter: it asks for both characters anywhere in the text, in any order, and leaves
    // the real judgement to the server.
    if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
        return AuthError { AuthError::Case::invalidEmail };
    return std::nullopt;
}

AuthError AuthClient::badRequestError(const QString& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    const QJsonValue code = document.object().value(QStringLiteral("error"));
    // Only this exact code means a weak password. A body that is not JSON, not an object or
    // carries another code is reported as invalidEmail.
    if (document.isObject() && code.isString() && code.toString() == QStringLiteral("weak_password"))
        return { AuthError::Case::weakPassword };
    return { AuthError::Case::invalidEmail };
}

AuthOutcome<AuthClient::AuthResponse> AuthClient::signup(
    const QUrl& base, const QString& email, const QString& password)
{
    // A failed local check returns before any request is sent. login has no such check, so
    // whatever was typed reaches the server.
    if (const std::optional<AuthError> local = validateSignup(email, password))
        return AuthOutcome<AuthResponse>::failed(*local);
    return postCredentials(base, CredentialsKind::signup, email, password);
}

AuthOutcome<AuthClient::AuthResponse> AuthClient::login(const QUrl& base, const QString& email, const QString& password)
{
    return postCredentials(base, CredentialsKind::login, email, password);
}

AuthOutcome<AuthClient::AuthResponse> AuthClient::exchangeSignInCode(
    const QUrl& base, const QString& code, const QString& state, const QString& verifier)
{
    using Outcome = AuthOutcome<AuthResponse>;
    const auto sent = postJson(base, QStringLiteral("exchange"),
        QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("state"), state },
            { QStringLiteral("code_verifier"), verifier } });
    if (const auto* error = std::get_if<AuthError>(&sent))
        return Outcome::failed(*error);
    const auto& reply = std::get<Reply>(sent);
    if (reply.status == 200)
        return decodeAuthResponse(reply.body);
    // Here 400 means the code was refused, so the body is not passed to badRequestError, whose
    // answers concern passwords and e-mails.
    if (reply.status == 400)
        return Outcome::failed(AuthError { AuthError::Case::signInCodeRefused });
    return Outcome::failed(serverError(reply));
}

AuthOutcome<AuthDone> AuthClient::logout(const QUrl& base, const QString& token)
{
    return sendTokenOnly(request("POST", endpoint(base, QStringLiteral("logout")), accountTimeout), token);
}

AuthOutcome<AuthDone> AuthClient::deleteAccount(const QUrl& base, const QString& token)
{
    // Uses the longer limit, 20 s against the 15 s of the other calls.
    return sendTokenOnly(request("DELETE", endpoint(base, QStringLiteral("account")), deleteTimeout), token);
}

bool AuthClient::updateProfile(const QUrl& base, const std::optional<QString>& name,
    const std::optional<QString>& profession, const QString& token)
{
    HttpRequest r = request("POST", endpoint(base, QStringLiteral("profile")), accountTimeout);
    r.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
    addBearer(r, token);
    QJsonObject body;
    // An absent field is left out of the body, whereas an empty string is sent as an empty value.
    // With both absent the request still goes out, with an empty object.
    if (name)
        body.insert(QStringLiteral("name"), *name);
    if (profession)
        body.insert(QStringLiteral("profession"), *profession);
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const auto sent = send(r);
    const auto* reply = std::get_if<Reply>(&sent);
    // reply is null when send returned an error, so false covers a network failure and any status
    // other than 200 alike; the caller cannot tell them apart.
    return reply && reply->status == 200;
}
