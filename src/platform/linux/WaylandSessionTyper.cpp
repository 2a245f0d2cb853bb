#include "platform/SyntheticTyper.h"

#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/SwayIpc.h"
#include "platform/linux/X11EventLoop.h"

#include <QDBusConnection>
#include <QJsonObject>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace {
// The typer of a Wayland session: the X11 typer (through XWayland) while an X client has the focus,
// the compositor's virtual keyboard otherwise. sway's IPC says which kind of window has the focus; elsewhere
// the X window manager inside the compositor names an active X window (sway's keeps naming the last X
// window after a native one took the focus, hence its IPC first).
class WaylandSessionTyper final : public SyntheticTyper {
public:
    WaylandSessionTyper(std::shared_ptr<SyntheticTyper> native, std::shared_ptr<SyntheticTyper> x11, Display* display,
        QString swaySocket)
        : m_native(std::move(native))
        , m_x11(std::move(x11))
        , m_display(display)
        , m_swaySocket(std::move(swaySocket))
    {
        if (m_display) {
            X11EventLoop::watchConnection(m_display, &m_lost);
            m_activeWindow = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        }
    }
    ~WaylandSessionTyper() override
    {
        if (m_display && !m_lost)
            XCloseDisplay(m_display);
    }

    bool isAvailable() const override
    {
        return (m_native && m_native->isAvailable()) || (m_x11 && !m_lost && m_x11->isAvailable());
    }
    QString unavailableReason() const override
    {
        if (isAvailable())
            return {};
        return m_native ? m_native->unavailableReason() : m_x11 ? m_x11->unavailableReason() : missingNative();
    }

    Result typeText(const QString& text, const Options& options) override
    {
        if (SyntheticTyper* typer = forFocus())
            return typer->typeText(text, options);
        Result result;
        result.graphemesTotal = Text::graphemeCount(text);
        result.error = missingNative();
        return result;
    }

    bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) override
    {
        SyntheticTyper* typer = forFocus();
        return typer && typer->postKeyStroke(macKeyCode, carbonModifiers);
    }

private:
    static QString missingNative()
    {
        return QStringLiteral("il compositore non offre la tastiera virtuale alle finestre Wayland, né il desktop "
                              "il portale RemoteDesktop");
    }

    // The typer for the focused window; null when a native window has it and there is no virtual keyboard.
    SyntheticTyper* forFocus()
    {
        const bool x = m_x11 && xClientFocused();
        if (std::exchange(m_lastRouteX, x) != x) // said at each change, not at each text
            qv::log(x ? QStringLiteral("scrittura sintetica: finestra X, tramite XWayland")
                      : QStringLiteral("scrittura sintetica: finestra Wayland, tramite la tastiera virtuale"));
        return x ? m_x11.get() : m_native.get();
    }

    bool xClientFocused()
    {
        std::lock_guard lock(m_mutex);
        if (!m_display || m_lost)
            return false;
        if (!m_swaySocket.isEmpty()) {
            if (!m_sway || !m_sway->isOpen()) {
                m_sway.reset();
                if (auto fresh = SwayIpc::connect(m_swaySocket, nullptr))
                    m_sway.emplace(std::move(*fresh));
            }
            if (const auto tree = m_sway ? m_sway->ask(SwayIpc::Request::getTree) : std::nullopt)
                return swayFocusedWindow(*tree).value(QStringLiteral("shell")).toString() == QStringLiteral("xwayland");
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty(m_display, DefaultRootWindow(m_display), m_activeWindow, 0, 1, False,
                              XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && !m_lost;
        Window active = None;
        if (read && data && type == XA_WINDOW && format == 32 && count == 1)
            active = Window(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return active != None;
    }

    std::shared_ptr<SyntheticTyper> m_native;
    std::shared_ptr<SyntheticTyper> m_x11;
    std::mutex m_mutex;
    Display* m_display;
    Atom m_activeWindow = None;
    std::atomic<bool> m_lost = false;
    std::optional<bool> m_lastRouteX;
    QString m_swaySocket;
    std::optional<SwayIpc> m_sway;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<SyntheticTyper> makeWaylandSessionTyper(const QString& waylandDisplay, const QString& xDisplay,
    const QString& swaySocket, std::shared_ptr<KeyboardFocus> keyboardFocus, QString* error,
    std::shared_ptr<StoredToken> portalToken)
{
    QString nativeError, x11Error;
    auto native = makeWaylandVirtualKeyboardTyper(waylandDisplay, keyboardFocus, &nativeError);
    if (!native) {
        qv::log(QStringLiteral("scrittura Wayland: %1").arg(nativeError));
        // GNOME and KDE Plasma offer no virtual keyboard to clients; their portal types for the program.
        QString portalError = QStringLiteral("nessun bus di sessione");
        // Without an address the bus library would start a bus of its own.
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            native = makePortalRemoteDesktopTyper(
                QDBusConnection::sessionBus(), std::move(portalToken), keyboardFocus, &portalError);
        if (native)
            qv::log(QStringLiteral("scrittura Wayland: finestre Wayland tramite il portale del desktop (RemoteDesktop)"));
        else
            nativeError += QStringLiteral("; ") + portalError;
    }
    std::shared_ptr<SyntheticTyper> x11;
    Display* focus = nullptr;
    if (!xDisplay.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY")) {
        x11 = makeX11SyntheticTyper(xDisplay, &x11Error);
        focus = x11 ? X11EventLoop::openDisplay(xDisplay, &x11Error) : nullptr;
        if (!focus)
            x11.reset();
    } else {
        x11Error = QStringLiteral("nessun XWayland ($DISPLAY vuoto)");
    }
    if (!native && !x11) {
        if (error)
            *error = nativeError + QStringLiteral("; ") + x11Error;
        return nullptr;
    }
    if (!x11)
        qv::log(QStringLiteral("scrittura Wayland: finestre X non raggiungibili (%1)").arg(x11Error));
    return std::make_shared<WaylandSessionTyper>(std::move(native), std::move(x11), focus,
        swaySocket.isEmpty() ? qEnvironmentVariable("SWAYSOCK") : swaySocket);
}

} // namespace LinuxFacilities
