#pragma once

#include "platform/StoredToken.h"

#include <QString>

#include <memory>

class QDBusConnection;

class Accessibility;
class AudioCapture;
class AudioDeviceList;
class AudioTools;
class CaretAccess;
class CompositorBindings;
class DesktopNotifications;
class Clipboard;
class FrontmostApplication;
class GlobalHotKeys;
class InputMonitor;
class KeyboardFocus;
class OutputMute;
class SecretStore;
class SoundOutput;
class SyntheticTyper;
class WindowFocusMarks;

// The Linux implementations of the facilities, for the loader and for tests that point them at a
// display or sound server of their own. Each returns nullptr with the reason when it cannot connect.
// display: an X display name (empty: $DISPLAY); server: a PulseAudio server address (empty: the default).
namespace LinuxFacilities {

std::shared_ptr<SyntheticTyper> makeX11SyntheticTyper(const QString& display, QString* error = nullptr);
// Typing through a Wayland compositor's virtual keyboard (zwp_virtual_keyboard_manager_v1).
// display: a Wayland socket name or path (empty: $WAYLAND_DISPLAY). focus: asked before each key, so that keys go
// only to the application's window that had the focus at the first one (see KeyboardFocusWatch).
std::shared_ptr<SyntheticTyper> makeWaylandVirtualKeyboardTyper(
    const QString& display, std::shared_ptr<KeyboardFocus> focus, QString* error = nullptr);
// Typing through the desktop portal's remote desktop session (org.freedesktop.portal.RemoteDesktop) on that
// bus; the portal's restore token is kept in portalToken so that later starts do not ask the user again. focus: as
// for the virtual keyboard.
std::shared_ptr<SyntheticTyper> makePortalRemoteDesktopTyper(const QDBusConnection& bus,
    std::shared_ptr<StoredToken> portalToken, std::shared_ptr<KeyboardFocus> focus, QString* error = nullptr);
// The typer of a Wayland session: the X11 typer on XWayland (xDisplay, empty: $DISPLAY) while an X client
// has the focus, the virtual keyboard otherwise, or the desktop portal (on the session bus) where the
// compositor offers none; nullptr when none can be had. swaySocket: sway's IPC, which tells the focused
// window's kind (empty: $SWAYSOCK, when set). focus: the native typers' reading of the focus.
std::shared_ptr<SyntheticTyper> makeWaylandSessionTyper(const QString& waylandDisplay, const QString& xDisplay,
    const QString& swaySocket, std::shared_ptr<KeyboardFocus> focus, QString* error = nullptr,
    std::shared_ptr<StoredToken> portalToken = StoredToken::makeNull());
// The keyboard focus from sway's IPC (socket: a path, empty: $SWAYSOCK): the focused window, this program's when
// ownPid's process owns it.
std::shared_ptr<KeyboardFocus> makeSwayKeyboardFocus(const QString& socket, qint64 ownPid, QString* error = nullptr);
// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts) on that bus.
std::shared_ptr<GlobalHotKeys> makePortalGlobalShortcuts(const QDBusConnection& bus, QString* error = nullptr);
std::shared_ptr<GlobalHotKeys> makeX11GlobalHotKeys(const QString& display, QString* error = nullptr);
std::shared_ptr<InputMonitor> makeX11InputMonitor(const QString& display, QString* error = nullptr);
std::shared_ptr<Clipboard> makeX11Clipboard(const QString& display, QString* error = nullptr);
// The PRIMARY selection, with the clipboard's interface.
std::shared_ptr<Clipboard> makeX11PrimarySelection(const QString& display, QString* error = nullptr);
std::shared_ptr<FrontmostApplication> makeX11FrontmostApplication(const QString& display, QString* error = nullptr);
// The focused window from sway's IPC (socket: a path, empty: $SWAYSOCK).
std::shared_ptr<FrontmostApplication> makeSwayFrontmostApplication(const QString& socket, QString* error = nullptr);
// sway's key bindings, from its IPC (socket empty: $SWAYSOCK).
std::shared_ptr<CompositorBindings> makeSwayBindings(const QString& socket, QString* error = nullptr);
// The marks that keep the program's unasked windows on XWayland from taking the focus as the compositor maps them.
std::shared_ptr<WindowFocusMarks> makeX11WindowFocusMarks(const QString& display, QString* error = nullptr);
std::shared_ptr<Accessibility> makeAtSpiAccessibility(QString* error = nullptr);
// The focused application from the accessibility bus: the owner of the focused element.
std::shared_ptr<FrontmostApplication> makeAtSpiFrontmostApplication(QString* error = nullptr);
// The caret, text bounds and fonts of the focused element.
std::shared_ptr<CaretAccess> makeAtSpiCaretAccess(QString* error = nullptr);
std::shared_ptr<AudioCapture> makePulseAudioCapture(const QString& server, QString* error = nullptr);
std::shared_ptr<AudioDeviceList> makePulseAudioDeviceList(const QString& server, QString* error = nullptr);
std::shared_ptr<OutputMute> makePulseOutputMute(const QString& server, QString* error = nullptr);
std::shared_ptr<SoundOutput> makePulseSoundOutput(const QString& server, QString* error = nullptr);
std::shared_ptr<AudioTools> makeLinuxAudioTools();
// The desktop's Secret Service on the session bus; nullptr with the reason when none answers.
std::shared_ptr<SecretStore> makeSecretServiceStore(QString* error = nullptr);
// Desktop notifications through the session bus (org.freedesktop.Notifications).
std::shared_ptr<DesktopNotifications> makeDBusNotifications(QString* error = nullptr);

} // namespace LinuxFacilities
