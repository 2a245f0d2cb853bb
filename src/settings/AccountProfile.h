#pragma once

#include "account/AuthUser.h"

#include <QString>

#include <optional>

class UserDefaults;

// The account page's names: kept under the account's scoped keys (which the session reads) and the plain
// keys (which the greeting reads).
namespace AccountProfile {

struct Names {
    QString first;
    QString last;
    bool operator==(const Names&) const = default;
};

// The scoped names, each falling back to its plain key when empty.
[[nodiscard]] Names loadNames(const UserDefaults& defaults);
// Stores the trimmed names under both keys and answers the full name to send ("first last", trimmed).
QString saveNames(const QString& firstName, const QString& lastName, UserDefaults& defaults);
// The avatar's letter: the first name's first character, else the e-mail's, else "?"; upper-cased.
[[nodiscard]] QString initials(const QString& firstName, const std::optional<AuthUser>& user);

} // namespace AccountProfile
