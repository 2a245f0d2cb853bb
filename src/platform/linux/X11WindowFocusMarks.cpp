#include "platform/WindowFocusMarks.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"

#include <X11/Xlib.h>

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

private:
    std::mutex m_mutex;
    Display* m_display;
    Atom m_takeFocus;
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
