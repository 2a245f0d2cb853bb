/*
 * Answers which applications own the windows of an X11 desktop, and raises their windows, by
 * reading window properties over one private connection. Each lookup or activation takes the same
 * lock, drops leftover X errors on leaving and gets the display from connection(), which opens it
 * on first use. Lookups start from a property of the root window, either the active window or the
 * client list, and describe() turns the chosen window into an application. Activation collects the
 * windows of a pid and asks the window manager to activate them, stamped with a time fetched from
 * the server.
 */
#include "platform/linux/X11DesktopApplications.h"

#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11Properties.h"

#include <QByteArray>
#include <QList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <memory>
#include <mutex>

namespace {

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;
struct XFreeDeleter {
    void operator()(void* data) const
    {
        if (data)
            XFree(data);
    }
};
template <class T> using XPtr = std::unique_ptr<T, XFreeDeleter>;

// Errors of this connection (a window gone between two requests) are expected and answered with
// "unknown": each call drops them on leaving, so no later check on the same thread reads them as its own.
// The process keeps the one error handler that records them: replacing it would hide every other
// client's errors (a refused key grab, a shortcut held by another program).
struct DroppedErrors {
    DroppedErrors() = default;
    DroppedErrors(const DroppedErrors&) = delete;
    DroppedErrors& operator=(const DroppedErrors&) = delete;
    ~DroppedErrors() { X11EventLoop::takeLastError(); }
};

class X11DesktopApplications final : public DesktopApplications {
public:
    // Looks only at the environment, so a true answer can still be followed by a failed
    // connection; the other calls test for that themselves.
    bool isAvailable() const override { return !qEnvironmentVariableIsEmpty("DISPLAY"); }
    QString unavailableReason() const override
    {
        return isAvailable() ? QString() : QStringLiteral("nessun DISPLAY: finestre e applicazioni non si vedono");
    }

    std::optional<Application> frontmost() override
    {
        std::lock_guard lock(m_lock);
        const DroppedErrors dropped;
        Display* display = connection();
        if (!display)
            return std::nullopt;
        const auto active = windowProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
        // A window id of 0 is how the window manager says that no window is active.
        if (active.isEmpty() || active.first() == 0)
            return std::nullopt;
        return describe(display, active.first());
    }

    std::optional<Application> applicationForPID(qint32 pid) override
    {
        // A window without a pid reads as 0 here, but describe() refuses such a window, so asking
        // for pid 0 finds nothing.
        return firstClient([pid](Display* display, Window window) { return windowPID(display, window) == pid; });
    }

    std::optional<Application> applicationForID(const QString& appId) override
    {
        // windowClass() returns lower case, so the wanted id is lowered too: "Editor" finds a
        // window whose class is "editor" or "EDITOR".
        const QString wanted = appId.toLower();
        return firstClient(
            [&wanted](Display* display, Window window) { return windowClass(display, window) == wanted; });
    }

    bool activate(const Application& application, bool allWindows) override
    {
        std::lock_guard lock(m_lock);
        const DroppedErrors dropped;
        Display* display = connection();
        if (!display)
            return false;
        QList<Window> windows;
        for (const Window window : clients(display))
            if (windowPID(display, window) == application.pid)
                windows << window;
        if (windows.isEmpty())
            return false;
        // The client list runs from the oldest mapped window to the newest, so the last entry is
        // the application's most recently mapped window.
        if (!allWindows)
            windows = { windows.last() };
        const Window root = DefaultRootWindow(display);
        for (const Window window : windows) {
            XMapRaised(display, window); // shows a minimised (hidden) window again
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2; // from a pager-like tool: window managers honour it
            // A real timestamp: window managers refuse a time-less request once the user typed into
            // the window that has the focus.
            event.xclient.data.l[1] = long(serverTime(display));
            // The message names the target window but goes to the root with the substructure
            // masks, because that is where the window manager listens for such requests.
            XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        }
        // Sends what is still buffered, without waiting for an answer. The true result means the
        // requests went out, not that the window manager granted them.
        XFlush(display);
        return true;
    }

private:
    // The application of the first client window that matches, in the window manager's order.
    std::optional<Application> firstClient(const std::function<bool(Display*, Window)>& matches)
    {
        std::lock_guard lock(m_lock);
        const DroppedErrors dropped;
        Display* display = connection();
        if (!display)
            return std::nullopt;
        for (const Window window : clients(display))
            if (matches(display, window))
                return describe(display, window);
        return std::nullopt;
    }

    // The server's current time, read from the PropertyNotify of a change on a window of our own.
    Time serverTime(Display* display)
    {
        // Created on the first request, never mapped, and kept for the life of the connection. An
        // InputOnly window needs depth and border width 0; the event mask makes the server report
        // property changes on it.
        if (!m_timeWindow) {
            XSetWindowAttributes attributes {};
            attributes.event_mask = PropertyChangeMask;
            m_timeWindow = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0, InputOnly,
                CopyFromParent, CWEventMask, &attributes);
        }
        const Atom atom = XInternAtom(display, "QUENVALE_TIMESTAMP", False);
        // Replacing the property with zero bytes still counts as a change, so each call produces a
        // fresh PropertyNotify carrying the server's time.
        XChangeProperty(display, m_timeWindow, atom, XA_STRING, 8, PropModeReplace, nullptr, 0);
        XSync(display, False);
        XEvent event;
        // The first XSync normally brings the event in already; each further attempt costs one
        // more round trip. After 100 misses the caller gets CurrentTime, which is 0 and carries no
        // real time.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (XCheckTypedWindowEvent(display, m_timeWindow, PropertyNotify, &event))
                return event.xproperty.time;
            XSync(display, False);
        }
        return CurrentTime;
    }

    Display* connection()
    {
        // A failed open leaves the pointer null, so the next call tries again. The caller must
        // hold m_lock.
        if (!m_display)
            m_display.reset(X11EventLoop::openDisplay(QString(), nullptr));
        return m_display.get();
    }

    static QList<unsigned long> longsProperty(
        Display* display, Window window, const char* name, Atom type, long maxLength)
    {
        return X11Properties::longs(display, window, XInternAtom(display, name, False), type, maxLength);
    }

    static QList<Window> windowProperty(Display* display, Window window, const char* name)
    {
        QList<Window> result;
        for (const unsigned long item : longsProperty(display, window, name, XA_WINDOW, 4096))
            result << Window(item);
        return result;
    }

    static QList<Window> clients(Display* display)
    {
        return windowProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST");
    }

    static qint32 windowPID(Display* display, Window window)
    {
        const QList<unsigned long> pid = longsProperty(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
        return pid.size() == 1 ? qint32(pid.first()) : 0;
    }

    static QString windowClass(Display* display, Window window)
    {
        XClassHint hint {};
        if (!XGetClassHint(display, window, &hint))
            return {};
        // XGetClassHint allocates both strings, so both get an owner although only the class is
        // used.
        XPtr<char> name(hint.res_name);
        XPtr<char> cls(hint.res_class);
        return QString::fromLocal8Bit(hint.res_class ? hint.res_class : "").toLower();
    }

    static bool isHidden(Display* display, Window window)
    {
        const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
        return longsProperty(display, window, "_NET_WM_STATE", XA_ATOM, 64).contains(hidden);
    }

    static std::optional<Application> describe(Display* display, Window window)
    {
        // The pid is mandatory because activate() finds an application's windows by it; a missing
        // class only leaves appId at its default.
        const qint32 pid = windowPID(display, window);
        if (pid <= 0)
            return std::nullopt;
        Application application;
        application.pid = pid;
        const QString cls = windowClass(display, window);
        if (!cls.isEmpty())
            application.appId = cls;
        application.hidden = isHidden(display, window);
        return application;
    }

    std::mutex m_lock;
    DisplayPtr m_display { nullptr, &XCloseDisplay };
    Window m_timeWindow = 0;
};

} // namespace

std::shared_ptr<DesktopApplications> makeX11DesktopApplications()
{
    return std::make_shared<X11DesktopApplications>();
}
