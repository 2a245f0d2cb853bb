/*
 * Drives an X display through one Xlib connection held for the object's lifetime. That connection
 * is null when the display could not be opened, so isOpen() has to be asked before a method that
 * talks to the server. The methods that change something there end in XSync, so their requests
 * have been processed on return. answersPing() and keyboardMapChanges() read the same event queue
 * and drop what they do not look for, so a map change read while waiting for a ping is not
 * counted.
 */
#include "support/XDisplayControl.h"

#include <QDeadlineTimer>
#include <QList>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <set>

XDisplayControl::XDisplayControl(const QString& displayName)
    : m_display(XOpenDisplay(displayName.toLocal8Bit().constData()))
{
}

XDisplayControl::~XDisplayControl()
{
    // Closing the connection also destroys the windows cover() and ownWindow() made, as X does by
    // default for a client that leaves.
    if (m_display)
        XCloseDisplay(m_display);
}

void XDisplayControl::focusNone()
{
    // With the focus on None the server discards keystrokes until a focus is set again.
    XSetInputFocus(m_display, None, RevertToNone, CurrentTime);
    XSync(m_display, False);
}

void XDisplayControl::focusPointerRoot()
{
    XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

void XDisplayControl::focus(quint64 window)
{
    XSetInputFocus(m_display, Window(window), RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

quint64 XDisplayControl::focus() const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

// Window attributes give a position relative to the parent, which may be a window manager's frame,
// so the window's own corner (0, 0) is translated to root coordinates instead. An empty rectangle
// when either request fails.
QRect XDisplayControl::onScreen(quint64 window) const
{
    XWindowAttributes a {};
    int x = 0, y = 0;
    Window child = None;
    if (!XGetWindowAttributes(m_display, Window(window), &a)
        || !XTranslateCoordinates(m_display, Window(window), DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
        return {};
    return QRect(x, y, a.width, a.height);
}

quint64 XDisplayControl::cover(const QRect& area, bool ofThisProcess)
{
    XSetWindowAttributes attributes {};
    // Has to be set before the window is mapped: it is what makes the window manager leave the
    // mapping, place and stacking alone.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(m_display, DefaultScreen(m_display));
    const Window w = XCreateWindow(m_display, DefaultRootWindow(m_display), area.x(), area.y(), unsigned(area.width()),
        unsigned(area.height()), 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
        &attributes);
    if (ofThisProcess) {
        // Xlib takes format 32 property data as an array of longs, even where a long has 64 bits.
        const auto pid = static_cast<unsigned long>(::getpid());
        XChangeProperty(m_display, w, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    XMapRaised(m_display, w);
    XSync(m_display, False);
    return w;
}

bool XDisplayControl::answersPing(quint64 window, int deadlineMs)
{
    const Window root = DefaultRootWindow(m_display);
    // The answer goes to the root window, for its substructure's listeners.
    XSelectInput(m_display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(m_display, "_NET_WM_PING", False);
    // A serial of its own for each call (0x7e57, then 0x7e58), so a late answer to an earlier ping
    // is not taken for this one's.
    const long serial = 0x7e57 + (m_pings++);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = serial;
    event.xclient.data.l[2] = long(window);
    XSendEvent(m_display, Window(window), False, NoEventMask, &event);
    XFlush(m_display);
    QDeadlineTimer deadline(deadlineMs);
    while (!deadline.hasExpired()) {
        // Empties Xlib's queue before polling: events already read from the socket would not wake
        // poll().
        while (XPending(m_display) > 0) {
            XEvent answer;
            XNextEvent(m_display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols
                && Atom(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == serial)
                return true;
        }
        // Sleeps until the server sends something or the time is up, at least 1 ms even if the
        // deadline passed since the loop's check.
        pollfd fd { ConnectionNumber(m_display), POLLIN, 0 };
        ::poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

quint64 XDisplayControl::ownWindow()
{
    const Window w = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 20, 20, 300, 150, 0, 0, 0xffffff);
    const auto pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(m_display, w, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);
    // The class and the process id are set before mapping, so the window manager finds them when
    // it first handles the window.
    XClassHint hint { const_cast<char*>("qvself"), const_cast<char*>("QvSelf") };
    XSetClassHint(m_display, w, &hint);
    XSelectInput(m_display, w, KeyPressMask);
    XMapRaised(m_display, w);
    XSync(m_display, False);
    return w;
}

bool XDisplayControl::windowManagerRunning() const
{
    // A window manager owns the selection named after its screen, WM_S0 for screen 0; no owner
    // means no manager.
    const QByteArray name = QStringLiteral("WM_S%1").arg(DefaultScreen(m_display)).toLatin1();
    return XGetSelectionOwner(m_display, XInternAtom(m_display, name.constData(), False)) != None;
}

std::pair<quint64, QPoint> XDisplayControl::pointer() const
{
    Window rootReturn = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // The child is the root's direct child under the pointer, so for a window put inside a frame
    // it is the frame.
    XQueryPointer(m_display, DefaultRootWindow(m_display), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    return { child, QPoint(rx, ry) };
}

quint64 XDisplayControl::windowManagerWindow() const
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    quint64 window = 0;
    // Xlib hands format 32 data back as longs, hence the read through unsigned long. Data can be
    // set even with no items, so the count is checked before reading and the buffer is freed
    // either way.
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display),
            XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW, &type, &format, &count,
            &after, &data)
            == Success
        && data && count == 1)
        window = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return window;
}

void XDisplayControl::countKeyboardMapChanges()
{
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(m_display, &opcode, &m_xkbEvent, &error, &major, &minor)) {
        // Marks XKB as missing, which keyboardMapChanges() reports as -1.
        m_xkbEvent = -1;
        return;
    }
    const unsigned long mask = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
    XkbSelectEvents(m_display, XkbUseCoreKbd, mask, mask);
    XSync(m_display, False);
    m_mapChanges = 0;
}

// The total grows from call to call; only countKeyboardMapChanges() sets it back to zero.
int XDisplayControl::keyboardMapChanges()
{
    if (m_xkbEvent < 0)
        return -1;
    XSync(m_display, False); // every change made before now has been told
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != m_xkbEvent)
            continue;
        // XKB events all share one event type; the kind is in xkb_type.
        const int kind = reinterpret_cast<const XkbEvent&>(event).any.xkb_type;
        m_mapChanges += kind == XkbMapNotify || kind == XkbNewKeyboardNotify ? 1 : 0;
    }
    return m_mapChanges;
}

int XDisplayControl::charactersOnTheKeyboard(const QString& text) const
{
    // Asks the server for the map, so a map changed a moment ago is seen.
    XkbDescPtr xkb = XkbGetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb)
        return 0;
    std::set<KeySym> found;
    for (const char32_t cp : text.toUcs4()) {
        // Latin-1 characters are their own keysyms and the others carry the Unicode flag: U+00E8
        // is 0xe8, U+1E9E is 0x01001e9e.
        const KeySym sym = cp < 0x100 ? KeySym(cp) : KeySym(0x01000000 | cp);
        for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
            const KeySym* syms = XkbKeySymsPtr(xkb, code);
            // Searches every group and level of the key. The set keeps a character found on two
            // keys, or twice in the text, at one.
            if (std::find(syms, syms + XkbKeyNumSyms(xkb, code), sym) != syms + XkbKeyNumSyms(xkb, code))
                found.insert(sym);
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
    return int(found.size());
}

void XDisplayControl::setCapsLock(bool on)
{
    // The first LockMask limits the change to Caps Lock, so other locked modifiers stay as they
    // are.
    XkbLockModifiers(m_display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(m_display, False);
}

bool XDisplayControl::capsLockOn() const
{
    XkbStateRec state {};
    XkbGetState(m_display, XkbUseCoreKbd, &state);
    // Looks at the locked modifiers alone, so a key merely held down does not count.
    return (state.locked_mods & LockMask) != 0;
}
