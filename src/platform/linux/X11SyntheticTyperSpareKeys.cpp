// The keys a typing presses: those of the keyboard, and the spare keycodes it writes characters on and gives back.
#include "platform/linux/X11SyntheticTyper.h"

#include "platform/Log.h"
#include "platform/linux/X11EventLoop.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>

using namespace std::chrono_literals;

namespace {
// Levels of a wide spare key: bit 0 Shift, bit 1 Mod5 (the third-level shift, which no toolkit takes for a
// shortcut).
constexpr std::array<unsigned, 2> kLevelMods { ShiftMask, Mod5Mask };
constexpr int kWideGroups = XkbNumKbdGroups;
constexpr int kWideLevels = 1 << kLevelMods.size();

constexpr unsigned levelMods(int level)
{
    unsigned mods = 0;
    for (size_t bit = 0; bit < kLevelMods.size(); ++bit)
        if (level & (1 << bit))
            mods |= kLevelMods[bit];
    return mods;
}

// The four-level key type of the map (Shift, and the third-level shift on Mod5); -1 when it has none. A type
// added to the map is not seen by clients that read the map before (Xlib, Qt): the spare keys use one they have.
int wideKeyType(XkbDescPtr xkb)
{
    constexpr unsigned mask = levelMods(kWideLevels - 1);
    const auto fits = [&](const XkbKeyTypeRec& type) {
        if (type.num_levels != kWideLevels || type.mods.mask != mask || !type.map)
            return false;
        int levels = 0;
        for (int i = 0; i < type.map_count; ++i)
            if (type.map[i].active && type.map[i].mods.mask == levelMods(type.map[i].level))
                ++levels;
        return levels == kWideLevels - 1;
    };
    for (int i = 0; i < xkb->map->num_types; ++i)
        if (fits(xkb->map->types[i]))
            return i;
    return -1;
}
} // namespace

// Gives every keysym of the batch a spare slot, reusing the least recently used ones.
X11SyntheticTyper::Assigned X11SyntheticTyper::assignSpare(const std::vector<KeySym>& batch)
{
    std::vector<KeySym> missing;
    for (const KeySym sym : batch)
        if (!slotFor(sym))
            missing.push_back(sym);
    if (missing.empty())
        return Assigned::yes;
    std::vector<Slot*> victims;
    for (size_t n = 0; n < missing.size(); ++n) {
        Slot* victim = nullptr;
        for (Slot& s : m_slots) {
            if (s.sym != NoSymbol && std::find(batch.begin(), batch.end(), s.sym) != batch.end())
                continue;
            if (std::find(victims.begin(), victims.end(), &s) != victims.end())
                continue;
            if (!victim || s.lastUse < victim->lastUse)
                victim = &s;
        }
        if (!victim)
            return Assigned::unread;
        victims.push_back(victim);
    }
    const bool reusesUnread = std::any_of(victims.begin(), victims.end(), [](const Slot* s) { return s->unread; });
    if (reusesUnread && !readersCaughtUp())
        return Assigned::unread;
    for (size_t i = 0; i < victims.size(); ++i) {
        victims[i]->sym = missing[i];
        victims[i]->lastUse = ++m_useCounter;
    }
    const bool wide = m_wide;
    if (writeSpare())
        return Assigned::yes;
    return wide && !m_wide ? Assigned::narrowed : Assigned::refused;
}

// Whether every window that got keys from spare slots since the last check has shown it read them
// (or is gone); the slots count as read from then on.
bool X11SyntheticTyper::readersCaughtUp()
{
    if (std::none_of(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.unread; }))
        return true;
    for (const Window window : m_readers)
        if (!m_proof.caughtUp(window))
            return false;
    m_readers.clear();
    for (Slot& s : m_slots)
        s.unread = false;
    noteRead(m_sent);
    return true;
}

void X11SyntheticTyper::markUnread(Slot& slot)
{
    slot.unread = true;
    if (m_target != None && std::find(m_readers.begin(), m_readers.end(), m_target) == m_readers.end())
        m_readers.push_back(m_target);
}

X11SyntheticTyper::Locks X11SyntheticTyper::locksOf(const Slot& slot) const
{
    return m_wide ? Locks { slot.group, levelMods(slot.level) } : Locks {};
}

// Starts over from that map: its keycodes without any keysym become the spare ones, none of them in use.
void X11SyntheticTyper::takeServerMap(X11KeyboardMap map)
{
    m_map = std::move(map);
    m_wide = !m_wideRefused && !m_xwayland && hasXkb();
    m_slots.clear();
    for (int code = m_map.minCode; code <= m_map.maxCode; ++code) {
        bool empty = true;
        for (int i = 0; i < m_map.perCode; ++i)
            empty = empty && m_map.at(code, i) == NoSymbol;
        if (!empty)
            continue;
        for (int group = 0; group < (m_wide ? kWideGroups : 1); ++group)
            for (int level = 0; level < (m_wide ? kWideLevels : 2); ++level)
                m_slots.push_back({ KeyCode(code), group, level, NoSymbol, NoSymbol, 0, false });
    }
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
    m_xkb = nullptr;
    if (!m_slots.empty() && hasXkb())
        m_xkb = XkbGetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, m_device);
}

// Writes the changed spare slots to the server in one request. False when the server refused it; a refusal
// of the wide keys before any was written leaves the typer with the narrow ones (`m_wide` false).
bool X11SyntheticTyper::writeSpare()
{
    std::optional<KeyCode> first, last;
    for (const Slot& s : m_slots)
        if (s.sym != s.written) {
            first = std::min(first.value_or(s.code), s.code);
            last = std::max(last.value_or(s.code), s.code);
        }
    if (m_lost || !first)
        return !m_lost;
    bool written = true;
    ownChange([&] { written = m_wide ? sendWideSpare() : (sendSpare(*first, *last), true); });
    if (const int error = X11EventLoop::takeLastError(); error != 0)
        qv::log(QStringLiteral("scrittura sintetica: tastiera virtuale non aggiornata (errore X %1)").arg(error));
    if (!written) {
        const bool noneWritten
            = std::all_of(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.written == NoSymbol; });
        if (m_wide && noneWritten) {
            qv::log(QStringLiteral("scrittura sintetica: il server rifiuta i tasti da 16 caratteri, se ne usano 2"));
            m_wideRefused = true;
            takeServerMap(readServerMap(m_device));
        } else {
            for (Slot& s : m_slots)
                s.sym = s.written;
        }
        return false;
    }
    for (Slot& s : m_slots)
        s.written = s.sym;
    m_map = readServerMap(m_device); // as the server keeps it: what a later change by someone else is told from
    return true;
}

// Sends every spare key as its slots are now, 4 groups of 4 levels each, an unused key as no key at all.
bool X11SyntheticTyper::sendWideSpare()
{
    // Through the core keyboard, which passes it on to every keyboard it has (the XTEST one too): a change of
    // the XTEST keyboard alone reaches the core keyboard without the key type it adds, and every level reads as
    // the first.
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
    m_xkb = XkbGetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    const int type = m_xkb ? wideKeyType(m_xkb) : -1;
    if (type < 0)
        return false;
    std::array<int, XkbNumKbdGroups> types {};
    types.fill(type);
    constexpr auto perKey = size_t(kWideGroups * kWideLevels);
    for (auto first = m_slots.begin(); first != m_slots.end(); first += perKey) {
        const auto end = first + perKey;
        const bool empty = std::all_of(first, end, [](const Slot& s) { return s.sym == NoSymbol; });
        if (XkbChangeTypesOfKey(m_xkb, first->code, empty ? 0 : kWideGroups, XkbAllGroupsMask, types.data(), nullptr)
            != Success)
            return false;
        if (empty)
            continue;
        KeySym* syms = XkbKeySymsPtr(m_xkb, first->code);
        for (auto s = first; s != end; ++s)
            syms[s->group * kWideLevels + s->level] = s->sym;
    }
    // The whole map in one request: every client re-reads the whole map at any change anyway.
    X11EventLoop::takeLastError();
    const bool sent = XkbSetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, m_xkb);
    XSync(m_display, False);
    return sent && X11EventLoop::takeLastError() == 0 && !m_lost;
}

// Sends the narrow spare slots of keycodes first to last as they are now: one request over their range, the
// keys between them sent back as the server has them now.
void X11SyntheticTyper::sendSpare(KeyCode first, KeyCode last)
{
    const int count = last - first + 1;
    bool written = false;
    // The keys as the server has them now, fetched whole: a partial fetch into the map held (XkbGetKeySyms)
    // fails on the XTEST keyboard, and one core request per keycode made every client re-read its map as often.
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
    m_xkb = XkbGetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, m_device);
    if (m_xkb) {
        int twoLevel = XkbTwoLevelIndex;
        bool ok = true;
        for (size_t i = 0; ok && i + 1 < m_slots.size(); i += 2) {
            const KeyCode code = m_slots[i].code;
            if (code < first || code > last)
                continue;
            const KeySym plain = m_slots[i].sym, shifted = m_slots[i + 1].sym;
            const bool empty = plain == NoSymbol && shifted == NoSymbol;
            ok = XkbChangeTypesOfKey(m_xkb, code, empty ? 0 : 1, XkbGroup1Mask, &twoLevel, nullptr) == Success;
            if (ok && !empty) {
                KeySym* syms = XkbKeySymsPtr(m_xkb, code);
                syms[0] = plain;
                syms[1] = shifted;
            }
        }
        if (ok) {
            XkbMapChangesRec changes {};
            changes.changed = XkbKeySymsMask;
            changes.first_key_sym = first;
            changes.num_key_syms = count;
            // Refused by some servers (XWayland answers BadValue): the core requests below do it then.
            X11EventLoop::takeLastError();
            written = XkbChangeMap(m_display, m_xkb, &changes);
            XSync(m_display, False);
            written = written && X11EventLoop::takeLastError() == 0;
        }
    }
    if (!written) // without XKB: one core request per keycode
        for (size_t i = 0; i + 1 < m_slots.size(); i += 2) {
            if (m_slots[i].sym == m_slots[i].written && m_slots[i + 1].sym == m_slots[i + 1].written)
                continue;
            KeySym syms[2] = { m_slots[i].sym, m_slots[i + 1].sym };
            XChangeKeyboardMapping(m_display, m_slots[i].code, 2, syms, 1);
        }
}

// Presses a spare keycode that holds no character, if one is free: the window reads nothing from it, as
// long as the keycode gets no character before the window read it (it counts as used, like a typed one).
void X11SyntheticTyper::pressBlankKey()
{
    for (auto first = m_slots.begin(); first != m_slots.end();) {
        const auto end
            = std::find_if(first, m_slots.end(), [code = first->code](const Slot& s) { return s.code != code; });
        if (std::all_of(first, end, [](const Slot& s) { return s.written == NoSymbol; })) {
            for (auto s = first; s != end; ++s) {
                s->lastUse = ++m_useCounter;
                markUnread(*s);
            }
            press(first->code, false);
            return;
        }
        first = end;
    }
}

void X11SyntheticTyper::restoreSpare()
{
    if (m_lost)
        return;
    followServerMap(); // a map replaced meanwhile has none of the typer's keys to give back
    // Given back on the XTEST keyboard only, they would reach the core keyboard on top of another map.
    if (m_device != XkbUseCoreKbd && readServerMap(XkbUseCoreKbd) != m_map)
        handMapToCoreKeyboard();
    bool any = false;
    for (Slot& s : m_slots) {
        any = any || s.sym != NoSymbol;
        s.sym = NoSymbol;
        s.unread = false;
    }
    m_readers.clear();
    if (any && !writeSpare())
        qv::log(QStringLiteral("scrittura sintetica: tasti liberi non restituiti"));
    drainEvents();
}

// Gives the spare keycodes back once no typing happened for a while.
void X11SyntheticTyper::restoreLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_restorePending) {
            m_wake.wait(lock);
            continue;
        }
        const auto due = m_lastTyping + 2s;
        if (std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        // A client still reading the last keys would read them as nothing: it gets the wait to show it
        // read them (the keys go back after it all the same, or no spare keycode would be left).
        readersCaughtUp();
        restoreSpare();
        m_restorePending = false;
    }
}
