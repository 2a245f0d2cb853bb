#pragma once

#include "core/SettingsKeys.h"

#include <QString>

#include <optional>

class UserDefaults;

// The first and last name the program greets the user with, kept per account scope.
namespace AccountNames {
inline const QString firstNameKey = SettingsKeys::accountFirstName.name();
inline const QString lastNameKey = SettingsKeys::accountLastName.name();

// Moves a name stored while signed out into the scope of the account just applied.
void migrateAccountNamesToScope(UserDefaults& defaults);
// Empties the plain keys at a sign-out: whatever they hold belonged to no account the next user chose.
void forgetSignedOutNames(UserDefaults& defaults);
// Stores the server's profile name unless the user already chose a first name.
void seedAccountNamesFromProfile(const std::optional<QString>& profileName, UserDefaults& defaults);
[[nodiscard]] std::optional<QString> deriveFirstName(
    const std::optional<QString>& storedFirstName, const std::optional<QString>& profileName, const QString& email);
[[nodiscard]] std::optional<QString> capitalizedFirstWord(const std::optional<QString>& text);
[[nodiscard]] bool isPlausibleFirstName(const QString& piece);
// The onboarding's greeting: the plain stored first name, else the first word of the e-mail's display name.
[[nodiscard]] QString greetingFirstName(const QString& signedInEmail, const UserDefaults& defaults);
[[nodiscard]] QString displayNameFromEmail(const QString& email);
} // namespace AccountNames
