#include "platform/PlatformLoader.h"

#include "platform/DesktopApplications.h"
#include "platform/KeyTap.h"
#include "platform/Log.h"
#include "platform/linux/X11DesktopApplications.h"
#include "platform/linux/X11KeyTap.h"
#include "platform/linux/Cld2LanguageGuesser.h"
#include "platform/linux/HunspellSpellChecker.h"

#include <QGuiApplication>

bool isX11Session()
{
    const bool wayland = !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty()
        && qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland");
    return QGuiApplication::platformName() == QStringLiteral("xcb") && !wayland;
}

void loadPlatformFacilities()
{
    // Each facility's installer is called here once, X11 ones only when isX11Session().
    if (isX11Session()) {
        KeyTaps::install(makeX11KeyTap());
        DesktopApplicationsFacility::install(makeX11DesktopApplications());
    }
    installSpellChecker();
    installLanguageGuesser();
    qv::log(QStringLiteral("platform: sessione %1").arg(isX11Session() ? QStringLiteral("X11") : QStringLiteral("senza X11")));
}
