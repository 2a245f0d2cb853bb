#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Passwords are kept only as libsodium's Argon2id strings (salt and cost inside the string).
namespace PasswordHash {
// Must be called once before any other function; false when the library cannot start.
[[nodiscard]] bool initialize();
// None when the hash could not be computed (out of memory).
[[nodiscard]] std::optional<QString> hash(const QString& password);
[[nodiscard]] bool verify(const QString& hash, const QString& password);
// A random bearer token: 32 bytes, hexadecimal.
[[nodiscard]] QString newToken();
// How a token is stored: its SHA-256, so a copy of the database holds no usable token.
[[nodiscard]] QString tokenDigest(const QString& token);
} // namespace PasswordHash
