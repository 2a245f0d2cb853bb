#pragma once

#include <QString>

#include <optional>

// The checks of a new account, the same the program makes before it sends a sign-up.
namespace AccountRules {
inline constexpr int minimumPasswordLength = 8;
// In UTF-8 bytes: the longest address mail can carry.
inline constexpr int longestEmail = 254;
// Counted as user-perceived characters.
[[nodiscard]] int passwordLength(const QString& password);
// "weak_password", "invalid_email", or none when both pass. An e-mail has an at sign and a dot, is at most
// longestEmail bytes, and holds no control or invisible formatting character (a line break, a direction
// override): others see it as written, in their team and in the administrators' lists.
[[nodiscard]] std::optional<QString> signUpProblem(const QString& email, const QString& password);
} // namespace AccountRules
