#include "platform/UserDefaults.h"

// A key read by its text.
bool plantedRead(const UserDefaults& defaults)
{
    return defaults.boolValue(QStringLiteral("bordoDiag"));
}
