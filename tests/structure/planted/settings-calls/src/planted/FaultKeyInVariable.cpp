#include "platform/UserDefaults.h"

// The key's text built in a variable.
QString plantedVariable(const UserDefaults& defaults, const QString& account)
{
    const QString key = QStringLiteral("firstName.") + account;
    return defaults.stringValue(key);
}
