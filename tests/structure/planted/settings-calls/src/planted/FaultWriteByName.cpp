#include "platform/UserDefaultsByName.h"

// A write by name from outside the layer, through the layer's own inline helper.
void plantedWrite(UserDefaults& defaults)
{
    UserDefaultsByName::set(defaults, QStringLiteral("overlayStyle"), 2);
}
