#pragma once

#include "core/SettingsKeys.h"

#include <QString>
#include <QStringList>

// The local copy of the team's shared terms, one user-defaults entry per account scope ("teamDictionary",
// or "teamDictionary.<scope>"), so dictation uses them without waiting for the network.
[[nodiscard]] StoredSetting<TextListValue> teamTermsKey(const QString& scope);
// The current scope's copy in defaults; absent or not a list of texts gives the empty list. Read afresh every call.
[[nodiscard]] QStringList storedTeamTerms(const UserDefaults& defaults);
// Writes the current scope's copy in defaults; no comparison. Heard as a change of the key (SettingChanges.h).
void storeTeamTerms(UserDefaults& defaults, const QStringList& terms);
// Writes under a given scope when the list differs from what that scope holds; returns whether it wrote.
bool storeTeamTermsIfChanged(UserDefaults& defaults, const QString& scope, const QStringList& terms);
// The same in the standard store, for the callers that are not handed one yet.
[[nodiscard]] QStringList storedTeamTerms();
void storeTeamTerms(const QStringList& terms);
