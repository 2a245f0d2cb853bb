#include "core/AppInfo.h"

QString appVersion()
{
#ifdef QUENVALE_VERSION
    return QStringLiteral(QUENVALE_VERSION);
#else
    return QStringLiteral("0.0.0");
#endif
}

std::optional<QString> appBuildNumber()
{
#ifdef QUENVALE_BUILD_NUMBER
    return QStringLiteral(QUENVALE_BUILD_NUMBER);
#else
    return std::nullopt;
#endif
}
