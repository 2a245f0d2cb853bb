#pragma once

#include "account/AuthUser.h"

#include <QString>

#include <optional>

class UserDefaults;

// The account page's names, kept under the account's scoped keys only: the plain keys hold a name typed
// while signed out, and one account's name written there would greet the next account (or nobody).
namespace AccountProfile {

struct Names {
    QString first;
    QString last;
    bool operator==(const Names&) const = default;
};

// The names of the current account scope.
[[nodiscard]] Names loadNames(const UserDefaults& defaults);
// Stores the trimmed names in the current account scope and answers the full name to send ("first last", trimmed).
QString saveNames(const QString& firstName, const QString& lastName, UserDefaults& defaults);
// The avatar's letter: the first name's first character, else the e-mail's, else "?"; upper-cased.
[[nodiscard]] QString initials(const QString& firstName, const std::optional<AuthUser>& user);

} // namespace AccountProfile
