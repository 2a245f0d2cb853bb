#include "app/shell/AccessibilityPermission.h"

#include "core/Localization.h"
#include "platform/PlatformLoader.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace {
// The accessibility bus's switch: on when assistive technologies may read the desktop's applications.
std::optional<bool> accessibilityBusEnabled(std::optional<bool> set = std::nullopt)
{
    // Without an address the bus library would start a bus of its own; no session bus, no answer.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusInterface properties(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    properties.setTimeout(1000);
    if (set) {
        properties.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
            QVariant::fromValue(QDBusVariant(*set)));
    }
    const QDBusReply<QDBusVariant> reply
        = properties.call(QStringLiteral("Get"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"));
    if (!reply.isValid())
        return std::nullopt;
    return reply.value().variant().toBool();
}
} // namespace

OnboardingHost::Permission accessibilityPermission()
{
    // On Wayland the program types into native windows through the compositor's virtual keyboard (wlroots) or
    // the desktop portal (GNOME, KDE Plasma), whatever its own windows run on; through XWayland it reaches
    // only the X windows.
    if (isWaylandSession()) {
        if (!waylandVirtualKeyboardOffered() && !desktopPortalOffers(QStringLiteral("org.freedesktop.portal.RemoteDesktop")))
            return { false,
                translate(QStringLiteral("Il compositore non offre la tastiera virtuale e il portale del desktop non "
                                         "offre RemoteDesktop: Quenvale scrive solo nelle app X11 (XWayland), per le "
                                         "altre il testo resta negli appunti."),
                    QStringLiteral("The compositor offers no virtual keyboard and the desktop portal no "
                                   "RemoteDesktop: Quenvale types only into X11 (XWayland) apps, for the others the "
                                   "text stays on the clipboard.")) };
    } else if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return { false,
            translate(QStringLiteral("Serve una sessione X11: su Wayland senza XWayland Quenvale non può scrivere "
                                     "nelle altre app."),
                QStringLiteral("An X11 session is needed: on Wayland without XWayland Quenvale cannot type into "
                               "other apps.")) };
    }
    const std::optional<bool> bus = accessibilityBusEnabled();
    if (bus.value_or(false))
        return { true, {} };
    return { false,
        bus ? translate(QStringLiteral("Il bus di accessibilità è spento: Consenti lo accende."),
            QStringLiteral("The accessibility bus is off: Allow turns it on."))
            : translate(QStringLiteral("Nessun bus di accessibilità raggiungibile nella sessione."),
                QStringLiteral("No accessibility bus can be reached in this session.")) };
}

std::optional<bool> switchAccessibilityBus(bool on)
{
    return accessibilityBusEnabled(on);
}
