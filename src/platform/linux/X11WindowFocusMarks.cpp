#include "platform/WindowFocusMarks.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11Properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {
// A window whose input hint is off and whose protocols leave out WM_TAKE_FOCUS takes no input (ICCCM's "no input"
// model): a wlroots compositor maps it without the focus on XWayland, and so does an X11 window manager that gives
// every other new window the focus. Qt always
// offers WM_TAKE_FOCUS; the offer is taken out on the window's own property, on a connection of this program's own.
class X11WindowFocusMarks final : public WindowFocusMarks {
public:
    explicit X11WindowFocusMarks(Display* display)
        : m_display(display)
        , m_takeFocus(XInternAtom(display, "WM_TAKE_FOCUS", False))
        , m_activeWindow(XInternAtom(display, "_NET_ACTIVE_WINDOW", False))
    {
        X11EventLoop::watchConnection(m_display, &m_lost);
    }
    ~X11WindowFocusMarks() override
    {
        if (!m_lost)
            XCloseDisplay(m_display);
    }

    bool isAvailable() const override { return !m_lost; }
    QString unavailableReason() const override
    {
        return m_lost ? QStringLiteral("connessione X persa") : QString();
    }

    bool markTakesNoFocus(quintptr nativeWindow) override
    {
        std::lock_guard lock(m_mutex);
        if (m_lost || !nativeWindow)
            return false;
        const Window window = Window(nativeWindow);
        Atom* offered = nullptr;
        int count = 0;
        if (!XGetWMProtocols(m_display, window, &offered, &count) || m_lost)
            return false;
        std::vector<Atom> kept(offered, offered + count);
        XFree(offered);
        std::erase(kept, m_takeFocus);
        XSetWMProtocols(m_display, window, kept.data(), int(kept.size()));
        // Done before the toolkit's own connection asks for the map.
        XSync(m_display, False);
        return !m_lost;
    }

    bool takeInputAgain(quintptr nativeWindow) override
    {
        std::lock_guard lock(m_mutex);
        if (m_lost || !nativeWindow || !restoreInput(Window(nativeWindow)))
            return false;
        XSync(m_display, False);
        return !m_lost;
    }

    bool takeFocusAtPress(quintptr nativeWindow) override
    {
        std::lock_guard lock(m_mutex);
        if (m_lost || !nativeWindow)
            return false;
        const Window window = Window(nativeWindow);
        if (!restoreInput(window))
            return false;
        // A window manager that did not make the window active at the press gets the toolkit's request for it.
        // One that did gave it no keyboard (sway's: it only offered the focus, which the toolkit ignores), and
        // keeps to that when asked again; it lets a client move the focus among its own windows.
        if (activeWindow() == window) {
            Window focus = None;
            int revert = 0;
            XGetInputFocus(m_display, &focus, &revert);
            if (focus != window)
                XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        }
        XSync(m_display, False);
        return !m_lost;
    }

private:
    // The offer to take the focus and the input hint back, on this connection. Under the lock.
    bool restoreInput(Window window)
    {
        Atom* offered = nullptr;
        int count = 0;
        if (!XGetWMProtocols(m_display, window, &offered, &count) || m_lost)
            return false;
        std::vector<Atom> protocols(offered, offered + count);
        XFree(offered);
        if (std::find(protocols.begin(), protocols.end(), m_takeFocus) == protocols.end()) {
            protocols.push_back(m_takeFocus);
            XSetWMProtocols(m_display, window, protocols.data(), int(protocols.size()));
        }
        // The toolkit sets the hint on its own connection too, but the window manager must have it before the focus.
        XWMHints* hints = XGetWMHints(m_display, window);
        XWMHints none {};
        XWMHints* kept = hints ? hints : &none;
        kept->flags |= InputHint;
        kept->input = True;
        XSetWMHints(m_display, window, kept);
        if (hints)
            XFree(hints);
        return true;
    }

    Window activeWindow()
    {
        const QList<unsigned long> active
            = X11Properties::longs(m_display, DefaultRootWindow(m_display), m_activeWindow, XA_WINDOW, 1);
        return active.isEmpty() ? Window(None) : Window(active.first());
    }

    std::mutex m_mutex;
    Display* m_display;
    Atom m_takeFocus;
    Atom m_activeWindow;
    std::atomic<bool> m_lost = false;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<WindowFocusMarks> makeX11WindowFocusMarks(const QString& display, QString* error)
{
    Display* connection = X11EventLoop::openDisplay(display, error);
    if (!connection)
        return nullptr;
    return std::make_shared<X11WindowFocusMarks>(connection);
}

} // namespace LinuxFacilities
