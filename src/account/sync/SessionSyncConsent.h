#pragma once

#include <QDateTime>

#include <optional>

class UserDefaults;

// The per-account choice to share dictation sessions: the switch, the consent flag and the date consent
// was first given. Keys carry the current account's scope (bare for "anon"); absent values read as off.
[[nodiscard]] bool isSessionSyncEnabled(const UserDefaults& defaults);
void setSessionSyncEnabled(bool enabled, UserDefaults& defaults);
[[nodiscard]] bool isSyncConsentGiven(const UserDefaults& defaults);
void setSyncConsentGiven(bool given, UserDefaults& defaults);
// None when absent or not a date.
[[nodiscard]] std::optional<QDateTime> storedSyncConsentDate(const UserDefaults& defaults);
// None removes the key.
void setSyncConsentDate(const std::optional<QDateTime>& date, UserDefaults& defaults);
// Consent given; the first date stays when one is stored.
void grantSyncConsent(const QDateTime& date, UserDefaults& defaults);
