#include "platform/UserDefaults.h"

// A change heard by the key's text.
void plantedHear(UserDefaults& defaults, const QString& key)
{
    void (UserDefaults::*heard)(const QString&) = &UserDefaults::changed;
    (defaults.*heard)(key);
}
