/*
 * Keeps the showsBar key's text in one place; reader and writer must spell it alike.
 */
#include "core/SettingsKeys.h"

#include "platform/UserDefaultsByName.h"

bool readShowsBar(const UserDefaults& defaults)
{
    return defaults.boolValue(QStringLiteral("showsBar"));
}

void writeShowsBar(UserDefaults& defaults, bool value)
{
    UserDefaultsByName::set(defaults, QStringLiteral("showsBar"), value);
}
