/*
 * Keeps the team's terms as a list setting, reached through the current scope's key or through one
 * built for a given scope.
 */
#include "personalization/TeamTerms.h"

#include "core/AccountScope.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"

StoredSetting<TextListValue> teamTermsKey(const QString& scope)
{
    return inScope(SettingsKeys::teamDictionary, scope);
}

QStringList storedTeamTerms(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::teamDictionary);
}

void storeTeamTerms(UserDefaults& defaults, const QStringList& terms)
{
    writeSetting(defaults, SettingsKeys::teamDictionary, terms);
}

bool storeTeamTermsIfChanged(UserDefaults& defaults, const QString& scope, const QStringList& terms)
{
    const auto key = teamTermsKey(scope);
    // The comparison includes order, so a reordered list is written. An absent entry reads as
    // empty, so storing an empty list there writes nothing.
    if (readSetting(defaults, key) == terms)
        return false;
    writeSetting(defaults, key, terms);
    return true;
}

QStringList storedTeamTerms()
{
    return storedTeamTerms(standardDefaults());
}

void storeTeamTerms(const QStringList& terms)
{
    storeTeamTerms(standardDefaults(), terms);
}
