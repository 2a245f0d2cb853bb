// How a typing follows the keyboard maps other clients change: it hears of every change, takes a replaced map over,
// and hands the core keyboard, whose map the windows read, the map its keys go out with.
#include "platform/linux/X11SyntheticTyper.h"

#include "platform/Log.h"
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11KeyboardDevices.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace {
constexpr unsigned long kMapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
} // namespace

bool X11SyntheticTyper::hasXkb() const
{
    return X11KeyboardDevices::hasXkb(m_display, m_lost);
}

// Another client may have replaced the whole map since the typer last wrote it. The spare keycodes found
// before may hold keys then, Return and Shift may sit elsewhere, and keys pressed by their place in the old
// map would come out as other characters, or none.
void X11SyntheticTyper::followServerMap()
{
    X11KeyboardMap now = readServerMap(m_device);
    if (now.syms.empty() || now == m_map)
        return;
    qv::log(QStringLiteral("scrittura sintetica: la mappa della tastiera è cambiata, i tasti liberi si ricalcolano"));
    takeServerMap(std::move(now));
    m_mapChanged = true;
}

// Readies the map for the first key; the failure's text when the windows cannot be given it.
// The core keyboard, whose map the windows read, may hold another device's map while the keys go out from
// the XTEST keyboard: XWayland gives the map of whichever keyboard the compositor last used (its virtual
// keyboard's, after typing into a native window) to the core keyboard and its own device alone.
// A window hears of a change only once it asked to, which a starting client does after it read the map
// (its request goes out with its next ones): one that started while another client changed the map keeps
// the map it read for good. So after any change by another client, the typer waits until the receiving
// window shows it handles its events, then tells every client its map again before the first key.
QString X11SyntheticTyper::settleMap()
{
    followServerMap();
    drainEvents();
    if (!m_mapChanged && readServerMap(XkbUseCoreKbd) == m_map)
        return {};
    if (m_target != None && !m_proof.caughtUp(m_target))
        return QStringLiteral("la finestra non mostra di leggere i suoi eventi: la mappa della tastiera non le è "
                              "stata ridata");
    if (!announceMap())
        return QStringLiteral("la tastiera comune non prende la mappa dei tasti sintetici");
    m_mapChanged = false;
    return {};
}

// Gives the core keyboard the XTEST keyboard's map, as a change every client hears of. Writing the XTEST
// keyboard's whole map to itself reaches the core keyboard when the XTEST keyboard was the last to type; else
// a key without any character makes the core keyboard take the map of the keyboard it comes from. True once
// the core keyboard has the map and told its clients.
bool X11SyntheticTyper::announceMap()
{
    m_coreAnnounced = !hasXkb(); // the core protocol knows one map only
    handMapToCoreKeyboard();
    if (!m_coreAnnounced)
        ownChange([this] { pressBlankKey(); });
    return m_coreAnnounced && readServerMap(XkbUseCoreKbd) == m_map;
}

// Writes the XTEST keyboard's whole map to itself: the core keyboard, when the XTEST keyboard was the
// last to type, takes it with it (else with the next key sent).
void X11SyntheticTyper::handMapToCoreKeyboard()
{
    qv::log(QStringLiteral("scrittura sintetica: la tastiera comune riprende la mappa dei tasti sintetici"));
    ownChange([this] {
        XkbDescPtr whole = XkbGetMap(m_display, XkbAllClientInfoMask | XkbAllServerInfoMask, m_device);
        if (!whole)
            return;
        // The keys and their types first: the core keyboard checks the actions against the keys it has.
        XkbSetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, whole);
        XkbSetMap(m_display, XkbAllClientInfoMask | XkbAllServerInfoMask, whole);
        XkbFreeKeyboard(whole, 0, True);
    });
    if (const int error = X11EventLoop::takeLastError(); error != 0)
        qv::log(QStringLiteral("scrittura sintetica: mappa non ripresa (errore X %1)").arg(error));
}

// The core keyboard's map when it is no longer the one the typing started with, else none. The whole map is read
// only after the server told of a change since the last look (the core keyboard taking the XTEST keyboard's map
// back after a key of another keyboard is one): without one, the events read so far say it stands. A change undone
// in between is not seen here; the next typing tells the windows the map again.
std::optional<X11KeyboardMap> X11SyntheticTyper::replacedMap()
{
    drainEvents();
    if (m_mapEvents == m_mapEventsSeen)
        return std::nullopt;
    m_mapEventsSeen = m_mapEvents;
    X11KeyboardMap now = readServerMap(XkbUseCoreKbd);
    if (now == m_map) {
        m_changeUnchecked = false; // the keys read since read the same
        noteRead(m_read);
        return std::nullopt;
    }
    return now;
}

// Whether a key sent in this typing may read as another character in that map than in the one it was sent
// with: a key on a spare keycode the window has not shown it read, or a keycode that reads otherwise there.
bool X11SyntheticTyper::readOtherwiseIn(const X11KeyboardMap& now) const
{
    if (std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.unread; }))
        return true;
    for (int code = m_map.minCode; code <= m_map.maxCode; ++code) {
        if (!m_pressed.test(size_t(code)))
            continue;
        // Pressed with Shift at most and no group or modifier locked: the first two levels of the first group.
        for (int level = 0; level < 2; ++level)
            if (m_map.at(code, level) != now.at(code, level))
                return true;
    }
    return false;
}

// Hears of every change of the keyboard maps the typer uses: the core keyboard's and the XTEST keyboard's.
void X11SyntheticTyper::listenForMapChanges()
{
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(m_display, &opcode, &m_xkbEvent, &error, &major, &minor)) {
        m_xkbEvent = -1;
        return;
    }
    XkbSelectEvents(m_display, XkbUseCoreKbd, kMapEvents, kMapEvents);
    if (m_device != XkbUseCoreKbd)
        XkbSelectEvents(m_display, m_device, kMapEvents, kMapEvents);
    // A reply with some part of the map says the device's id (an empty one does not).
    if (XkbDescPtr core = XkbGetMap(m_display, XkbKeyTypesMask, XkbUseCoreKbd)) {
        m_coreKeyboard = core->device_spec;
        XkbFreeKeyboard(core, 0, True);
    }
}

// Makes a change of the maps itself: what it tells the typer is not another client's change.
void X11SyntheticTyper::ownChange(const std::function<void()>& change)
{
    drainEvents();
    const bool changed = m_mapChanged;
    const bool unchecked = m_changeUnchecked;
    const quint64 events = m_mapEvents;
    change();
    XSync(m_display, False);
    drainEvents();
    m_mapChanged = changed;
    m_changeUnchecked = unchecked;
    m_mapEvents = events;
    noteRead(m_read);
}

// Notes what an event says of the keyboard maps.
void X11SyntheticTyper::noteEvent(const XEvent& event)
{
    if (const unsigned long serial = m_proof.answerTo(event); serial != 0) {
        const auto answered = std::find_if(
            m_questions.begin(), m_questions.end(), [&](const Question& q) { return q.serial == serial; });
        if (answered != m_questions.end()) {
            noteRead(answered->sent);
            m_questions.erase(m_questions.begin(), answered + 1);
        }
        return;
    }
    if (event.type == MappingNotify) {
        m_mapChanged = true;
        m_changeUnchecked = true;
        ++m_mapEvents;
        return;
    }
    if (m_xkbEvent < 0 || event.type != m_xkbEvent)
        return;
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    if (xkb.any.xkb_type != XkbMapNotify && xkb.any.xkb_type != XkbNewKeyboardNotify)
        return;
    m_mapChanged = true;
    m_changeUnchecked = true;
    ++m_mapEvents;
    if (unsigned(xkb.any.device) == m_coreKeyboard)
        m_coreAnnounced = true;
}
