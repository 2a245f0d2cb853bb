#pragma once

#include <QString>

#include <memory>
#include <optional>

class AccountChangeSteps;
class UserDefaults;

// The account scope: a short, stable, non-reversible name of the signed-in account under which
// per-account keys and folders live. "anon" when nobody is signed in.

// 64-bit FNV-1a of the text's UTF-8 bytes, lower-case hexadecimal without leading zeros.
[[nodiscard]] QString fnv1aHex(const QString& text);
[[nodiscard]] QString accountScope(const std::optional<QString>& userId, const std::optional<QString>& email);
[[nodiscard]] QString currentAccountScope(const UserDefaults& defaults);
[[nodiscard]] QString currentAccountScope();

// base for "anon", else base + "." + scope.
[[nodiscard]] QString scopedKey(const QString& base, const QString& scope);
// The per-account key of base for the identity stored in defaults.
[[nodiscard]] QString perAccountKey(const QString& base, const UserDefaults& defaults);
[[nodiscard]] QString perAccountKey(const QString& base);
// base + the stored e-mail trimmed and lower-cased; none when no e-mail is stored.
[[nodiscard]] std::optional<QString> perEmailKey(const QString& base, const UserDefaults& defaults);
// authEmail trimmed of white space and lower-cased; none when absent or empty.
[[nodiscard]] std::optional<QString> normalizedAuthEmail(const UserDefaults& defaults);

[[nodiscard]] std::optional<QString> dictionaryText(const UserDefaults& defaults);
// False when the text could not be written to disk (the stored text stays); a change is heard as the key's
// (SettingChanges.h).
bool setDictionaryText(const QString& text, UserDefaults& defaults);
// The same for a given scope, whichever account is current (work bound to the account it started for).
[[nodiscard]] std::optional<QString> dictionaryText(const QString& scope, const UserDefaults& defaults);
bool setDictionaryText(const QString& text, const QString& scope, UserDefaults& defaults);

[[nodiscard]] bool hasSignedInUserId(const UserDefaults& defaults);
[[nodiscard]] std::optional<QString> memoryMigrationOwner(const UserDefaults& defaults);

// One-time moves of data written before scoping existed into the first account that signs in.
// Each sets its flag only after every move or copy it needed succeeded, so a failed one is retried.
void migrateStatsToScope(UserDefaults& defaults, const QString& supportFolder);
void migrateStylesToScope(UserDefaults& defaults);
// Returns whether the copy ran.
bool migrateMemoryToScope(UserDefaults& defaults, const QString& supportFolder);
// Returns false when a file that had to be copied could not be.
bool copyMemoryToScope(const QString& scope, UserDefaults& defaults, const QString& supportFolder);
void migrateShareWordsToScope(UserDefaults& defaults);
void setShareWordsEnabled(bool enabled, UserDefaults& defaults);

// Runs after every sign-in, sign-out or change of the signed-in user, on the main thread: moves the per-account data
// to the new account's scope, runs the steps, then announces the switch (UserDefaults::accountSwitched).
void handleAccountChange(const std::shared_ptr<AccountChangeSteps>& steps);
