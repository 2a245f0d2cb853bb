#pragma once

#include <QString>

#include <optional>

class Database;
namespace httplib {
struct Response;
}

// The one-time codes a sign-in page hands back to the program instead of a token. Each is bound to the state and the
// verifier's digest (S256) the program sent with the page's address, so only the program that started the sign-in
// can trade it for a token, and only once.
namespace SignInCodes {
inline constexpr qint64 codeLifetimeSeconds = 5 * 60;

// The S256 challenge of a verifier: its SHA-256 in base64url without padding.
[[nodiscard]] QString challengeOf(const QString& verifier);
// A state or a challenge as the program makes them: 16 to 128 characters of the base64url alphabet.
[[nodiscard]] bool isWellFormed(const QString& value);
// The code for a sign-in into the account, or none when it could not be stored (500 answered).
[[nodiscard]] std::optional<QString> issue(Database& database, const QString& accountId, const QString& state,
    const QString& challenge, httplib::Response& response);
// The account a code signs into when state and verifier match and it has not run out; the code is then used up. A
// wrong state or verifier leaves it as it was: knowing a code is no way to spoil the sign-in it belongs to.
[[nodiscard]] std::optional<QString> redeem(
    Database& database, const QString& code, const QString& state, const QString& verifier);
} // namespace SignInCodes
