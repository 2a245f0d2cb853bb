#include "platform/UserDefaults.h"

// Today's read, in the allow-list.
bool plantedListed(const UserDefaults& defaults)
{
    return defaults.contains(QStringLiteral("legacy"));
}
