#pragma once

#include <QString>

#include <optional>

// The checks of a new account, the same the program makes before it sends a sign-up.
namespace AccountRules {
inline constexpr int minimumPasswordLength = 8;
// Counted as user-perceived characters.
[[nodiscard]] int passwordLength(const QString& password);
// "weak_password", "invalid_email", or none when both pass.
[[nodiscard]] std::optional<QString> signUpProblem(const QString& email, const QString& password);
} // namespace AccountRules
