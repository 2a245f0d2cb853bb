/*
 * Returns the version text fixed at compile time by the QUENVALE_VERSION macro.
 */
#include "app/AppInfo.h"

QString appVersion()
{
    return QStringLiteral(QUENVALE_VERSION);
}
