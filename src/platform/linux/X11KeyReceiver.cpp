/*
 * Works out which application window typed keys would land in. find reads the focus, takes the
 * window under the pointer instead when the focus follows it, then climbs to an ancestor marked
 * WM_STATE; failing that, it examines the top-level window and may search downwards. The outcome
 * is a client or a refusal text, never both. stillReaches is the cheap recheck and falls back on
 * find. Windows can vanish between two requests, so the helpers then answer None, false or zero.
 */
#include "platform/linux/X11KeyReceiver.h"

#include "platform/linux/X11EventLoop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <vector>

namespace {
// The children of a window, bottom to top; empty when it is gone.
std::vector<Window> childrenOf(Display* display, Window window, Window* parent = nullptr)
{
    Window rootReturn = None, parentReturn = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    // On failure the caller's parent keeps the None it was set to, which is how the climbing loops
    // notice a window that is gone.
    if (XQueryTree(display, window, &rootReturn, &parentReturn, &children, &count)) {
        out.assign(children, children + count);
        if (parent)
            *parent = parentReturn;
    }
    if (children)
        XFree(children);
    return out;
}
} // namespace

// False makes the server create names it does not know yet, so the atoms can be kept for good.
// Screen 0 gives WM_S0.
X11KeyReceiver::X11KeyReceiver(Display* display)
    : m_display(display)
    , m_wmState(XInternAtom(display, "WM_STATE", False))
    , m_wmPid(XInternAtom(display, "_NET_WM_PID", False))
    , m_wmSelection(
          XInternAtom(display, QStringLiteral("WM_S%1").arg(DefaultScreen(display)).toLatin1().constData(), False))
{
}

X11KeyReceiver::Found X11KeyReceiver::find(bool ownWindowsChosen) const
{
    Found found;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    found.focus = focus;
    const Window root = DefaultRootWindow(m_display);
    Window start = focus;
    const bool followsPointer = focus == PointerRoot || focus == root;
    if (focus == None) {
        found.refusal = QStringLiteral("nessuna finestra ha il focus della tastiera");
        return found;
    }
    if (followsPointer) {
        start = windowUnderPointer();
        if (start == None) {
            found.refusal = QStringLiteral("il focus della tastiera è sulla radice, senza finestre sotto il puntatore");
            return found;
        }
    }
    // A managed client carries WM_STATE on its top-level window.
    Window client = managedAncestor(start);
    if (client == None) {
        const Window top = topLevelOf(start);
        XWindowAttributes a {};
        if (top == None || !XGetWindowAttributes(m_display, top, &a)) {
            found.refusal = QStringLiteral("la finestra col focus non esiste più");
        } else if (windowManagerRunning()) {
            // Under a window manager a window without that mark is one of its own: its focus holder while no
            // window is active takes the keys and shows nothing, a frame given the focus passes them to the client
            // it holds. Keys sent to the window under the pointer go up from it, never down: over a frame's title
            // bar they reach the window manager, not the client below.
            if (!followsPointer)
                client = managedDescendant(top, 3);
            if (client == None)
                found.refusal = followsPointer
                    ? QStringLiteral("il puntatore è su una finestra del gestore delle finestre")
                    : QStringLiteral("il focus è su una finestra del gestore delle finestre");
        } else if (a.c_class == InputOutput && a.map_state == IsViewable && !a.override_redirect) {
            client = top; // no window manager to mark the clients: the window on screen holding the focus
        } else {
            found.refusal = QStringLiteral("il focus è su una finestra che non si vede");
        }
    }
    // pidOf gives 0 for a window without the property, which never equals this process's id, so
    // such a window is accepted as another program's.
    if (client != None && !ownWindowsChosen && pidOf(client) == long(::getpid())) {
        found.refusal = QStringLiteral("il focus è su una finestra di questo programma");
        client = None;
    }
    X11EventLoop::takeLastError(); // a window looked at may have gone away meanwhile
    found.client = client;
    return found;
}

bool X11KeyReceiver::stillReaches(Found& current, unsigned long focus, bool ownWindowsChosen) const
{
    const Window root = DefaultRootWindow(m_display);
    // A real window that still has the focus settles the matter without a request. PointerRoot and
    // the root do not: the same value can mean another client once the pointer has moved.
    if (focus == current.focus && focus != PointerRoot && focus != root && focus != None)
        return true;
    const Found now = find(ownWindowsChosen);
    if (now.client == None || now.client != current.client)
        return false;
    // Remembers the new focus, so after a move between two windows of the client the next call
    // returns at once. When the answer is false, `current` is left as it was.
    current.focus = now.focus;
    return true;
}

// Descends from the root, child by child, until no child contains the pointer, so the result is
// the deepest window. That matters because managedAncestor only climbs, and a client inside a
// frame lies below the top level. None means no window of this screen is under the pointer.
unsigned long X11KeyReceiver::windowUnderPointer() const
{
    const Window root = DefaultRootWindow(m_display);
    Window under = None, rootReturn = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    for (Window at = root;
         XQueryPointer(m_display, at, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask) && child != None; at = child)
        under = child;
    return under;
}

unsigned long X11KeyReceiver::managedAncestor(unsigned long window) const
{
    const Window root = DefaultRootWindow(m_display);
    for (Window w = window; w != None && w != root;) {
        if (hasProperty(w, m_wmState))
            return w;
        Window parent = None;
        childrenOf(m_display, w, &parent);
        if (parent == None)
            break;
        w = parent;
    }
    return None;
}

// Depth-first search: the window itself, then its children from the bottom of the stack up, and
// the first match wins. `depth` counts the levels still allowed below, so find's 3 reaches
// great-grandchildren and 0 tests the window alone.
unsigned long X11KeyReceiver::managedDescendant(unsigned long window, int depth) const
{
    if (hasProperty(window, m_wmState))
        return window;
    if (depth == 0)
        return None;
    for (const Window child : childrenOf(m_display, window))
        if (const Window found = managedDescendant(child, depth - 1); found != None)
            return found;
    return None;
}

unsigned long X11KeyReceiver::topLevelOf(unsigned long window) const
{
    const Window root = DefaultRootWindow(m_display);
    for (Window w = window; w != None && w != root;) {
        Window parent = None;
        childrenOf(m_display, w, &parent);
        if (parent == root)
            return w;
        w = parent;
    }
    return None;
}

bool X11KeyReceiver::windowManagerRunning() const
{
    return XGetSelectionOwner(m_display, m_wmSelection) != None;
}

bool X11KeyReceiver::hasProperty(unsigned long window, unsigned long property) const
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Length 0 asks for the type without any content. A property the window lacks still returns
    // Success, but with type None, so both tests are needed.
    const bool found = XGetWindowProperty(m_display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                           &count, &after, &data)
            == Success
        && type != None;
    if (data)
        XFree(data);
    return found;
}

long X11KeyReceiver::pidOf(unsigned long window) const
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    // Xlib hands back format 32 items as C longs, 8 bytes each on 64-bit Linux, hence the cast to
    // unsigned long. Anything but one such value leaves pid at 0.
    if (XGetWindowProperty(m_display, window, m_wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}
