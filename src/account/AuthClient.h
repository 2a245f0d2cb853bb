#pragma once

#include "account/AuthError.h"
#include "account/AuthUser.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

struct HttpRequest;

// The backend's account service under the main API base's "/api/auth". Every operation blocks:
// call it from a worker queue. The base is a parameter so tests point it at their own backend.
namespace AuthClient {

struct Reply {
    QByteArray body;
    int status = 0;
};
struct AuthResponse {
    QString token;
    AuthUser user;
};

// The main API base followed by "/api/auth".
[[nodiscard]] QUrl baseURL();
// The transport step: the body and the status, or AuthError network.
[[nodiscard]] std::variant<Reply, AuthError> send(const HttpRequest& request);

[[nodiscard]] AuthOutcome<AuthUser> me(const QUrl& base, const QString& token);
[[nodiscard]] AuthOutcome<AuthResponse> signup(const QUrl& base, const QString& email, const QString& password);
[[nodiscard]] AuthOutcome<AuthResponse> login(const QUrl& base, const QString& email, const QString& password);
// The browser sign-in's last step: the page's one-time code, with the state and the verifier this program made for
// that sign-in, traded for the token and the user (POST "exchange"); a refused code is signInCodeRefused.
[[nodiscard]] AuthOutcome<AuthResponse> exchangeSignInCode(
    const QUrl& base, const QString& code, const QString& state, const QString& verifier);
[[nodiscard]] AuthOutcome<AuthDone> logout(const QUrl& base, const QString& token);
[[nodiscard]] AuthOutcome<AuthDone> deleteAccount(const QUrl& base, const QString& token);
// True when the service accepted the change; every failure is false.
[[nodiscard]] bool updateProfile(const QUrl& base, const std::optional<QString>& name,
    const std::optional<QString>& profession, const QString& token);

// The local check of a sign-up: weakPassword before invalidEmail; none when both pass.
[[nodiscard]] std::optional<AuthError> validateSignup(const QString& email, const QString& password);
// The 400 rule of sign-up and sign-in: "weak_password" gives weakPassword, anything else invalidEmail.
[[nodiscard]] AuthError badRequestError(const QString& body);

} // namespace AuthClient
