#include "platform/linux/X11ReadProof.h"

#include "platform/Log.h"
#include "platform/linux/X11EventLoop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <algorithm>

using namespace std::chrono_literals;

X11ReadProof::X11ReadProof(Display* display, const std::atomic<bool>& lost, EventObserver observe)
    : m_display(display)
    , m_lost(lost)
    , m_observe(std::move(observe))
    , m_wmProtocols(XInternAtom(display, "WM_PROTOCOLS", False))
    , m_wmPing(XInternAtom(display, "_NET_WM_PING", False))
{
    int damageError = 0;
    if (!XDamageQueryExtension(display, &m_damageEvent, &damageError))
        m_damageEvent = -1;
    // The answers to pings are sent to the root window: by some toolkits for its substructure listeners,
    // by Qt for its structure listeners (and the window manager).
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | StructureNotifyMask);
}

bool X11ReadProof::caughtUp(Window target)
{
    if (m_lost)
        return false;
    const bool pings = takesPings(target);
    XWindowAttributes attributes {};
    const bool exists = XGetWindowAttributes(m_display, target, &attributes) != 0;
    X11EventLoop::takeLastError();
    if (!exists)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + kReadWait;
    const bool answered = pings ? pingAnswered(target, deadline) : redrawnOnRequest(target, deadline);
    if (!answered)
        qv::log(QStringLiteral("scrittura sintetica: la finestra attiva non mostra di aver letto i tasti"));
    return answered;
}

bool X11ReadProof::takesPings(Window window) const
{
    Atom* protocols = nullptr;
    int count = 0;
    bool pings = false;
    if (XGetWMProtocols(m_display, window, &protocols, &count)) {
        pings = std::find(protocols, protocols + count, m_wmPing) != protocols + count;
        XFree(protocols);
    }
    X11EventLoop::takeLastError();
    return pings;
}

// A ping: its answer comes only once the client has handled every event sent before.
unsigned long X11ReadProof::ping(Window window)
{
    XEvent ping {};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window;
    ping.xclient.message_type = m_wmProtocols;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = long(m_wmPing);
    ping.xclient.data.l[1] = long(++m_pingSerial);
    ping.xclient.data.l[2] = long(window);
    XSendEvent(m_display, window, False, NoEventMask, &ping);
    XFlush(m_display);
    return m_pingSerial;
}

bool X11ReadProof::startAsking(Window window)
{
    stopAsking();
    if (m_lost)
        return false;
    m_asked = window;
    m_askedByPing = takesPings(window);
    if (m_askedByPing)
        return true;
    bool viewable = false;
    m_askedAbove = areasAbove(window);
    m_askedProbes = watchRepaints(window, viewable);
    return !m_askedProbes.empty();
}

unsigned long X11ReadProof::ask()
{
    if (m_askedByPing)
        return ping(m_asked);
    Repaint question { ++m_pingSerial, {} };
    if (!exposeSpots(m_askedProbes, m_askedAbove, question.spots))
        return 0; // no answer can come
    m_repaints.push_back(std::move(question));
    return m_pingSerial;
}

unsigned long X11ReadProof::answerTo(const XEvent& event)
{
    if (event.type == ClientMessage && event.xclient.message_type == m_wmProtocols
        && Atom(event.xclient.data.l[0]) == m_wmPing)
        return (unsigned long)(event.xclient.data.l[1]);
    if (m_damageEvent < 0 || event.type != m_damageEvent + XDamageNotify)
        return 0;
    for (auto question = m_repaints.begin(); question != m_repaints.end(); ++question) {
        for (size_t i = 0; i < m_askedProbes.size(); ++i) {
            if (repaints(event, m_askedProbes[i], question->spots[i])) {
                const unsigned long serial = question->serial;
                m_repaints.erase(m_repaints.begin(), question + 1);
                return serial;
            }
        }
    }
    return 0;
}

void X11ReadProof::stopAsking()
{
    if (!m_askedProbes.empty() && !m_lost) {
        unwatch(m_askedProbes);
        drainEvents();
    }
    m_askedProbes.clear();
    m_askedAbove.clear();
    m_repaints.clear();
    m_asked = 0;
    m_askedByPing = false;
}

bool X11ReadProof::pingAnswered(Window target, std::chrono::steady_clock::time_point deadline)
{
    const unsigned long serial = ping(target);
    return awaitEvent(deadline,
        [&](const XEvent& event) { return answerTo(event) == serial && Window(event.xclient.data.l[2]) == target; });
}

// Tells the client's windows that one pixel of each lost its content and waits until the client
// paints one of them again: a client handles its events in order, so the keys sent before came
// first. Other drawing of the client only counts when it covers that pixel, picked anew each time.
bool X11ReadProof::redrawnOnRequest(Window target, std::chrono::steady_clock::time_point deadline)
{
    if (m_damageEvent < 0)
        return false;
    const std::vector<Area> above = areasAbove(target);
    bool viewable = false;
    const std::vector<Probe> probes = watchRepaints(target, viewable);
    std::vector<std::optional<Spot>> spots;
    // Nothing of it on screen (the window manager's own focus holder): no text can show there either. A window
    // covered whole by others cannot show it repainted.
    if (!exposeSpots(probes, above, spots)) {
        unwatch(probes);
        return !viewable;
    }
    const bool redrawn = awaitEvent(deadline, [&](const XEvent& event) {
        for (size_t i = 0; i < probes.size(); ++i)
            if (repaints(event, probes[i], spots[i]))
                return true;
        return false;
    });
    unwatch(probes);
    drainEvents();
    return redrawn;
}

std::vector<X11ReadProof::Probe> X11ReadProof::watchRepaints(Window target, bool& viewable)
{
    std::vector<Probe> probes;
    if (m_damageEvent < 0)
        return probes;
    const Window root = DefaultRootWindow(m_display);
    std::vector<Window> pending { target };
    while (!pending.empty() && probes.size() < 64) {
        const Window w = pending.back();
        pending.pop_back();
        XWindowAttributes a {};
        if (!XGetWindowAttributes(m_display, w, &a))
            continue;
        int rootX = 0, rootY = 0;
        Window child = None;
        if (a.c_class == InputOutput && a.map_state == IsViewable && a.width > 0 && a.height > 0) {
            viewable = true;
            if (XTranslateCoordinates(m_display, w, root, 0, 0, &rootX, &rootY, &child))
                probes.push_back({ w, XDamageCreate(m_display, w, XDamageReportRawRectangles), rootX, rootY,
                    a.width, a.height });
        }
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned childCount = 0;
        if (XQueryTree(m_display, w, &rootReturn, &parent, &children, &childCount) && children) {
            pending.insert(pending.end(), children, children + childCount);
            XFree(children);
        }
    }
    // A new damage object reports the whole window once: that report is not the client's answer.
    XSync(m_display, False);
    X11EventLoop::takeLastError(); // a window that went away meanwhile
    drainEvents();
    return probes;
}

void X11ReadProof::unwatch(const std::vector<Probe>& probes)
{
    for (const Probe& p : probes)
        XDamageDestroy(m_display, p.damage);
    XSync(m_display, False);
    X11EventLoop::takeLastError(); // a window that went away meanwhile
}

// A spot of each probe, away from the edges (where a client may keep a border it does not repaint) and from the
// windows above (the server draws nothing there, and no repaint would show).
bool X11ReadProof::exposeSpots(
    const std::vector<Probe>& probes, const std::vector<Area>& above, std::vector<std::optional<Spot>>& spots)
{
    spots.clear();
    bool exposed = false;
    for (const Probe& p : probes) {
        spots.push_back(uncoveredSpot(p, above));
        if (!spots.back())
            continue;
        XEvent expose {};
        expose.xexpose.type = Expose;
        expose.xexpose.window = p.window;
        expose.xexpose.x = spots.back()->x;
        expose.xexpose.y = spots.back()->y;
        expose.xexpose.width = 1;
        expose.xexpose.height = 1;
        expose.xexpose.count = 0;
        XSendEvent(m_display, p.window, False, NoEventMask, &expose);
        exposed = true;
    }
    XFlush(m_display);
    return exposed;
}

bool X11ReadProof::repaints(const XEvent& event, const Probe& probe, const std::optional<Spot>& spot) const
{
    if (!spot || m_damageEvent < 0 || event.type != m_damageEvent + XDamageNotify)
        return false;
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    return damage.damage == probe.damage && damage.area.x <= spot->x && damage.area.y <= spot->y
        && damage.area.x + damage.area.width > spot->x && damage.area.y + damage.area.height > spot->y;
}

// The windows on screen stacked above the top-level window that holds `target`.
std::vector<X11ReadProof::Area> X11ReadProof::areasAbove(Window target)
{
    const Window root = DefaultRootWindow(m_display);
    Window top = target;
    for (;;) {
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, top, &rootReturn, &parent, &children, &count))
            return {};
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        top = parent;
    }
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Area> areas;
    if (!XQueryTree(m_display, root, &rootReturn, &parent, &children, &count))
        return areas;
    // Bottom to top: those after the target's own are above it.
    const Window* const end = children + count;
    for (const Window* w = std::find(static_cast<const Window*>(children), end, top); w != end && ++w != end;) {
        XWindowAttributes a {};
        if (XGetWindowAttributes(m_display, *w, &a) && a.map_state == IsViewable && a.c_class == InputOutput)
            areas.push_back({ a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width });
    }
    if (children)
        XFree(children);
    X11EventLoop::takeLastError();
    return areas;
}

// A spot of the probe, in its own coordinates, that none of the areas covers; none when no spot tried is free.
std::optional<X11ReadProof::Spot> X11ReadProof::uncoveredSpot(const Probe& probe, const std::vector<Area>& above)
{
    const int width = probe.width, height = probe.height;
    std::uniform_int_distribution<int> xs(width / 8, std::max(width / 8, width * 7 / 8 - 1)),
        ys(height / 8, std::max(height / 8, height * 7 / 8 - 1));
    const auto uncovered = [&](int x, int y) {
        return std::none_of(
            above.begin(), above.end(), [&](const Area& r) { return r.holds(probe.rootX + x, probe.rootY + y); });
    };
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int x = xs(m_random), y = ys(m_random);
        if (uncovered(x, y))
            return Spot { x, y };
    }
    // Mostly covered (a notice over all but a strip of it): the free spots are looked for in order, first away from
    // the edges, then, with the whole middle covered (a notice raised over it), out to them.
    const int stepX = std::max(1, width / 64), stepY = std::max(1, height / 64);
    for (int y = ys.min(); y <= ys.max(); y += stepY)
        for (int x = xs.min(); x <= xs.max(); x += stepX)
            if (uncovered(x, y))
                return Spot { x, y };
    for (int y = 0; y < height; y += stepY)
        for (int x = 0; x < width; x += stepX)
            if (uncovered(x, y))
                return Spot { x, y };
    return std::nullopt;
}

// Reads events until one matches or the deadline passes.
bool X11ReadProof::awaitEvent(
    std::chrono::steady_clock::time_point deadline, const std::function<bool(const XEvent&)>& match)
{
    while (!m_lost) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            m_observe(event);
            if (match(event))
                return true;
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            return false;
        pollfd fd { ConnectionNumber(m_display), POLLIN, 0 };
        ::poll(&fd, 1, int(left.count()));
    }
    return false;
}

void X11ReadProof::drainEvents()
{
    while (!m_lost && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        m_observe(event);
    }
}
