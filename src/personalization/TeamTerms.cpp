#include "personalization/TeamTerms.h"

#include "core/AccountScope.h"
#include "core/SettingsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

QString teamTermsKey(const QString& scope)
{
    return scopedKey(SettingsKeys::teamDictionary.name(), scope);
}

QStringList storedTeamTerms()
{
    return UserDefaults::standard().stringArray(teamTermsKey(currentAccountScope())).value_or(QStringList());
}

void storeTeamTerms(const QStringList& terms)
{
    UserDefaults::standard().set(teamTermsKey(currentAccountScope()), terms);
}

bool storeTeamTermsIfChanged(const QString& scope, const QStringList& terms)
{
    const QString key = teamTermsKey(scope);
    if (UserDefaults::standard().stringArray(key).value_or(QStringList()) == terms)
        return false;
    UserDefaults::standard().set(key, terms);
    NotificationCenter::shared().post(qvDictionaryChanged);
    return true;
}
