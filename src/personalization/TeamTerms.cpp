#include "personalization/TeamTerms.h"

#include "core/AccountScope.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"

StoredSetting<TextListValue> teamTermsKey(const QString& scope)
{
    return inScope(SettingsKeys::teamDictionary, scope);
}

QStringList storedTeamTerms()
{
    return readSetting(SettingsKeys::teamDictionary);
}

void storeTeamTerms(const QStringList& terms)
{
    writeSetting(SettingsKeys::teamDictionary, terms);
}

bool storeTeamTermsIfChanged(const QString& scope, const QStringList& terms)
{
    const auto key = teamTermsKey(scope);
    if (readSetting(key) == terms)
        return false;
    writeSetting(key, terms);
    return true;
}
