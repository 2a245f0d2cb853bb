#include "platform/PlatformLoader.h"

#include "platform/Accessibility.h"
#include "platform/AudioCapture.h"
#include "platform/AudioDeviceList.h"
#include "platform/AudioTools.h"
#include "platform/CaretAccess.h"
#include "platform/CompositorBindings.h"
#include "platform/Clipboard.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/InputMonitor.h"
#include "platform/ApplicationKeyboardFocus.h"
#include "platform/Log.h"
#include "platform/DesktopNotifications.h"
#include "platform/OutputMute.h"
#include "platform/SoundOutput.h"
#include "platform/SyntheticTyper.h"
#include "platform/WindowFocusMarks.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/DesktopApplications.h"
#include "platform/KeyTap.h"
#include "platform/linux/X11DesktopApplications.h"
#include "platform/linux/X11KeyTap.h"
#include "platform/linux/Cld2LanguageGuesser.h"
#include "platform/linux/HunspellSpellChecker.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/WaylandSupport.h"

#include <QDBusConnection>
#include <QGuiApplication>

bool isX11Session()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb") && !isWaylandSession();
}

bool waylandVirtualKeyboardOffered(QString* reason)
{
    QString error;
    const auto connection = isWaylandSession() ? WaylandConnection::connect({}, &error) : std::nullopt;
    if (connection && connection->offers("zwp_virtual_keyboard_manager_v1"))
        return true;
    if (reason)
        *reason = !isWaylandSession() ? QStringLiteral("nessuna sessione Wayland")
            : connection              ? QStringLiteral("il compositore non offre la tastiera virtuale (zwp_virtual_keyboard_manager_v1)")
                                      : error;
    return false;
}

bool desktopPortalOffers(const QString& interface, QString* reason)
{
    // Without an address the bus library would start a bus of its own.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        if (reason)
            *reason = QStringLiteral("nessun bus di sessione");
        return false;
    }
    return DesktopPortal::offers(QDBusConnection::sessionBus(), interface, reason);
}

namespace {
// Installs what the maker returns, or keeps the Null implementation and says why, once.
template <class T, class Maker> void installOrExplain(const QString& what, Maker make)
{
    QString error;
    if (auto implementation = make(&error)) {
        Facility<T>::install(std::move(implementation));
        return;
    }
    qv::log(QStringLiteral("platform: %1 non disponibile (%2)").arg(what, error));
}

// The clipboard and the primary selection of that X display (XWayland's on a Wayland session).
void installSelections(const QString& display)
{
    installOrExplain<Clipboard>(
        QStringLiteral("appunti"), [&](QString* e) { return LinuxFacilities::makeX11Clipboard(display, e); });
    QString error;
    if (auto primary = LinuxFacilities::makeX11PrimarySelection(display, &error))
        PrimarySelection::install(std::move(primary));
    else
        qv::log(QStringLiteral("platform: selezione primaria non disponibile (%1)").arg(error));
}

// What keeps the windows the program opens by itself from taking the focus as they map: XWayland's compositor gives
// every window the focus, and so do some X11 window managers (fluxbox), a zero user time notwithstanding.
void installWindowFocusMarks(const QString& display)
{
    installOrExplain<WindowFocusMarks>(QStringLiteral("finestre senza focus"),
        [&](QString* e) { return LinuxFacilities::makeX11WindowFocusMarks(display, e); });
}

void installInputFacilities()
{
    const QString display; // $DISPLAY
    installOrExplain<SyntheticTyper>(QStringLiteral("scrittura sintetica"),
        [&](QString* e) { return LinuxFacilities::makeX11SyntheticTyper(display, e); });
    installOrExplain<GlobalHotKeys>(QStringLiteral("scorciatoie globali"),
        [&](QString* e) { return LinuxFacilities::makeX11GlobalHotKeys(display, e); });
    installOrExplain<InputMonitor>(QStringLiteral("monitor di input"),
        [&](QString* e) { return LinuxFacilities::makeX11InputMonitor(display, e); });
    installSelections(display);
    installOrExplain<FrontmostApplication>(QStringLiteral("app in primo piano"),
        [&](QString* e) { return LinuxFacilities::makeX11FrontmostApplication(display, e); });
    installWindowFocusMarks(display);
}

// Where the keys of the compositor's virtual keyboard or the desktop's portal would go: sway's IPC names the focused
// window and its process; elsewhere only this program's own windows are known to hold the focus or not.
std::shared_ptr<KeyboardFocus> keyboardFocus()
{
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        QString error;
        if (auto sway = LinuxFacilities::makeSwayKeyboardFocus({}, QCoreApplication::applicationPid(), &error))
            return sway;
        qv::log(QStringLiteral("platform: focus della tastiera da sway non disponibile (%1)").arg(error));
    }
    return std::make_shared<ApplicationKeyboardFocus>();
}

// On Wayland: typing through the compositor (and through XWayland into X clients); the clipboard and the
// primary selection through XWayland, which the compositor keeps in step with the native windows'; the
// focused application from sway's IPC where sway runs, else from the accessibility bus, else from XWayland (X
// clients only); the dictation key through the desktop portal where the desktop offers it (KDE Plasma), else the
// desktop's own bindings.
void installWaylandFacilities(std::shared_ptr<StoredToken> portalToken)
{
    installOrExplain<SyntheticTyper>(QStringLiteral("scrittura sintetica"), [&](QString* e) {
        return LinuxFacilities::makeWaylandSessionTyper({}, {}, {}, keyboardFocus(), e, std::move(portalToken));
    });
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        installOrExplain<GlobalHotKeys>(QStringLiteral("scorciatoie globali"), [](QString* e) {
            return LinuxFacilities::makePortalGlobalShortcuts(QDBusConnection::sessionBus(), e);
        });
    const bool xwayland = !qEnvironmentVariableIsEmpty("DISPLAY");
    const QString display; // XWayland's $DISPLAY
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        installOrExplain<FrontmostApplication>(QStringLiteral("app in primo piano"),
            [](QString* e) { return LinuxFacilities::makeSwayFrontmostApplication({}, e); });
        installOrExplain<CompositorBindings>(QStringLiteral("scorciatoie di sway"),
            [](QString* e) { return LinuxFacilities::makeSwayBindings({}, e); });
    }
    else
        installOrExplain<FrontmostApplication>(QStringLiteral("app in primo piano"), [&](QString* e) {
            // The accessibility bus sees native windows and X ones alike; XWayland only its own.
            QString atSpiError;
            if (auto found = LinuxFacilities::makeAtSpiFrontmostApplication(&atSpiError))
                return found;
            if (!xwayland) {
                *e = atSpiError;
                return std::shared_ptr<FrontmostApplication>();
            }
            qv::log(QStringLiteral("platform: app in primo piano solo per le finestre X (%1)").arg(atSpiError));
            return LinuxFacilities::makeX11FrontmostApplication(display, e);
        });
    if (!xwayland) {
        qv::log(QStringLiteral("platform: niente XWayland: il testo non raggiunge gli appunti"));
        return;
    }
    installSelections(display);
    // The program's windows run on XWayland.
    installWindowFocusMarks(display);
}

void installAudioFacilities()
{
    const QString server; // the default server ($PULSE_SERVER or the session's)
    installOrExplain<AudioCapture>(
        QStringLiteral("microfono"), [&](QString* e) { return LinuxFacilities::makePulseAudioCapture(server, e); });
    installOrExplain<AudioDeviceList>(QStringLiteral("elenco dispositivi audio"),
        [&](QString* e) { return LinuxFacilities::makePulseAudioDeviceList(server, e); });
    installOrExplain<OutputMute>(QStringLiteral("muto dell'uscita"),
        [&](QString* e) { return LinuxFacilities::makePulseOutputMute(server, e); });
    installOrExplain<SoundOutput>(
        QStringLiteral("suoni"), [&](QString* e) { return LinuxFacilities::makePulseSoundOutput(server, e); });
    Facility<AudioTools>::install(LinuxFacilities::makeLinuxAudioTools());
}
} // namespace

void loadPlatformFacilities(std::shared_ptr<StoredToken> portalToken)
{
    const bool x11 = isX11Session();
    const bool wayland = !x11 && isWaylandSession();
    qv::log(QStringLiteral("platform: sessione %1")
                .arg(x11 ? QStringLiteral("X11") : wayland ? QStringLiteral("Wayland") : QStringLiteral("senza X11")));
    if (x11) {
        installInputFacilities();
        KeyTaps::install(makeX11KeyTap());
        DesktopApplicationsFacility::install(makeX11DesktopApplications());
    } else if (wayland) {
        installWaylandFacilities(std::move(portalToken));
        if (!Facility<GlobalHotKeys>::get()->isAvailable())
            qv::log(QStringLiteral("platform: Wayland: la dettatura si comanda con le scorciatoie del desktop "
                                   "(quenvale --dictation start / stop)"));
    } else {
        qv::log(QStringLiteral(
            "platform: niente X11: tasti globali e scrittura non disponibili, il testo resta negli appunti"));
    }
    installOrExplain<Accessibility>(
        QStringLiteral("accessibilità"), [](QString* e) { return LinuxFacilities::makeAtSpiAccessibility(e); });
    installOrExplain<CaretAccess>(QStringLiteral("accessibilità del cursore"),
        [](QString* e) { return LinuxFacilities::makeAtSpiCaretAccess(e); });
    installOrExplain<DesktopNotifications>(QStringLiteral("notifiche del desktop"),
        [](QString* e) { return LinuxFacilities::makeDBusNotifications(e); });
    installAudioFacilities();
    installSpellChecker();
    installLanguageGuesser();
}
