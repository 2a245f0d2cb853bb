#include "platform/SyntheticTyper.h"

#include "platform/KeyTable.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/SyntheticInput.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11KeyReceiver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;

// Keysyms of a grapheme: the Latin-1 range maps to itself, the rest to the Unicode keysym range.
std::vector<KeySym> keysymsOf(const QString& grapheme)
{
    std::vector<KeySym> syms;
    for (const char32_t cp : grapheme.toUcs4())
        syms.push_back((cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff) ? KeySym(cp) : KeySym(0x01000000 | cp));
    return syms;
}

// Types through XTest. Characters that the keyboard map already has go out on their own keys (with
// Shift for the second level); the others travel on spare keycodes (keycodes without any keysym).
// Every client (the window manager too) re-reads the whole map at each change of it, so the spare keys
// change as seldom as they can: with XKB each spare keycode carries 16 characters (4 groups of 4
// levels, a level chosen by Shift and Mod5), and the key is read as one of them through the
// group and modifiers locked just for its press and unlocked after it. Those are keyboard state, not map:
// no client re-reads anything. All the characters of a typing are written in one request before the
// first key, and given back in one a little after the typing ends: a dictation changes the map twice.
// Only a text with more distinct characters than the slots (about 300 on a usual keyboard) reuses
// slots, the least recently used first, one request per batch. Without XKB, under XWayland, or where the server
// refuses the wide keys, two characters per keycode (plain and Shift), one request per batch.
// The keys go out in short bursts, each under one server grab after the checks that hold for all of it: no key
// held by the user (the typing pauses meanwhile), the keyboard map still the one typed with, and the focus still
// in the window that got the first key (X11KeyReceiver), else the typing stops before the burst.
// Clients translate a key with the keyboard map they fetch when they get to it, which can be well
// after it was sent (a busy client) and after the map changed again: a slot used since the window
// last showed it had read its keys is never given a new character until it shows that again. The
// window shows it by answering a ping (_NET_WM_PING) where it takes pings, else by redrawing a spot
// it was told to repaint (a synthetic Expose, seen through the DAMAGE extension): either answer
// comes out of the client's own event queue, behind every key sent before it. A window that gives
// neither stops the typing there, reported as incomplete; the keys already sent keep their
// characters until it catches up.
// The windows read the keys with the map the core keyboard has, which other clients change too (XWayland
// gives it the compositor's map when the focus moves between native and X windows). After such a change the
// typer tells every client its map again before the first key. One seen before a burst (a look at the events read,
// the map itself read only after a notice of a change) has the spare keys written again, and the typing goes on
// unless a key already sent may read otherwise in the new map: then it counts as not typed at all.
class X11SyntheticTyper final : public SyntheticTyper {
public:
    explicit X11SyntheticTyper(Display* display)
        : m_display(display)
        , m_receivers(display)
    {
        m_device = xtestKeyboard();
        m_xwayland = isXWayland();
        takeServerMap(readServerMap(m_device));
        listenForMapChanges();
        X11EventLoop::watchConnection(m_display, &m_lost);
        m_wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
        m_wmPing = XInternAtom(display, "_NET_WM_PING", False);
        int damageError = 0;
        if (!XDamageQueryExtension(display, &m_damageEvent, &damageError))
            m_damageEvent = -1;
        // The answers to pings are sent to the root window: by some toolkits for its substructure listeners,
        // by Qt for its structure listeners (and the window manager).
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | StructureNotifyMask);
        m_restorer = std::thread([this] { restoreLoop(); });
    }

    ~X11SyntheticTyper() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_restorer.join();
        if (!m_lost) { // Xlib must not be called again on a lost connection
            // Destroyed right after typing: the client may not have read the last keys yet. The keys go back
            // even when it never shows it did: a later typer finds no spare keycode in a map left full.
            readersCaughtUp();
            restoreSpare();
            XCloseDisplay(m_display);
        }
        if (m_xkb)
            XkbFreeKeyboard(m_xkb, 0, True);
    }

    bool isAvailable() const override { return !m_lost; }
    QString unavailableReason() const override
    {
        return m_lost ? QStringLiteral("connessione al display X persa") : QString();
    }

    Result typeText(const QString& text, const Options& options) override
    {
        std::unique_lock lock(m_mutex);
        Result result;
        const QStringList graphemes = Text::graphemes(text);
        result.graphemesTotal = graphemes.size();
        const auto fail = [&](Stop stop, const QString& error) {
            result.stop = stop;
            result.error = error;
        };
        if (m_lost) {
            fail(Stop::failed, unavailableReason());
            return result;
        }
        if (graphemes.isEmpty())
            return result;
        // Keys the user holds (the shortcut of this dictation still going up, or of the next one, already
        // pressed) would mix into the typed text: the typing waits until every key is up, and never lets
        // a key go on the user's behalf, which would break the shortcut being held.
        if (const QString failure = waitWhileKeysHeld(options.keysHeldTimeout); !failure.isEmpty()) {
            fail(Stop::failed, failure);
            return result;
        }
        // Keys sent with no application's window in focus reach nobody, and must never count as typed.
        m_receiver = m_receivers.find(options.ownWindowsChosen);
        if (m_receiver.client == None) {
            qv::log(QStringLiteral("scrittura sintetica: nessun destinatario (%1), nessun tasto inviato")
                        .arg(m_receiver.refusal));
            fail(Stop::noReceiver, m_receiver.refusal);
            return result;
        }
        m_target = m_receiver.client;

        SyntheticInput::PostingScope posting;
        if (const QString failure = settleMap(); !failure.isEmpty()) {
            fail(Stop::failed, failure);
            return result;
        }
        m_mapEventsSeen = m_mapEvents;
        m_pressed.reset();
        const qsizetype burst = burstLength(options.pause);
        qsizetype next = 0;
        qsizetype mappedUntil = 0; // the graphemes before it have every character on a key
        while (next < graphemes.size()) {
            if (next == mappedUntil) {
                // As many graphemes ahead as their missing characters fit on the spare slots together: the
                // spare keys are written for all of them at once.
                std::vector<KeySym> batch;
                qsizetype end = next;
                for (; end < graphemes.size(); ++end) {
                    std::vector<KeySym> needed;
                    for (const KeySym s : keysymsOf(graphemes[end]))
                        if (!isSpecial(graphemes[end]) && !onKeyboard(s)
                            && std::find(batch.begin(), batch.end(), s) == batch.end()
                            && std::find(needed.begin(), needed.end(), s) == needed.end())
                            needed.push_back(s);
                    if (batch.size() + needed.size() > m_slots.size())
                        break;
                    batch.insert(batch.end(), needed.begin(), needed.end());
                }
                if (end == next) {
                    fail(Stop::failed,
                        m_slots.empty() ? QStringLiteral("nessun keycode libero per la scrittura sintetica")
                                        : QStringLiteral("carattere troppo complesso per la tastiera virtuale"));
                    break;
                }
                const Assigned assigned = assignSpare(batch);
                if (assigned == Assigned::narrowed)
                    continue; // the same graphemes again, on fewer slots
                if (assigned != Assigned::yes) {
                    result.graphemesSent = next;
                    fail(Stop::failed,
                        assigned == Assigned::unread
                            ? QStringLiteral("la finestra non mostra di aver letto i tasti: scrittura interrotta")
                            : QStringLiteral("il server non prende i caratteri sui tasti liberi"));
                    break;
                }
                mappedUntil = end;
            }
            // One burst under one server grab: no other client's key (a remote-control tool, a test's xdotool),
            // focus change or keyboard map can come between the checks and the burst's events.
            QString failure = grabServerWithNoKeyDown(options.keysHeldTimeout);
            if (failure.isEmpty() && X11EventLoop::takeLastError() != 0)
                failure = QStringLiteral("connessione X persa durante la scrittura");
            if (!m_lost) // the grab's round trips came back: the server has every key sent before
                result.graphemesSent = next;
            // The user's keys mix into synthetic ones (Alt turns letters into shortcuts, Shift changes their case).
            // Another client gave the keyboard a new map since the last burst (XWayland's compositor does when the
            // focus moves, a layout switcher at any time): the spare keys written before are not in it. The typing
            // goes on with the spare keys written again, unless a key already sent may read otherwise in it.
            if (failure.isEmpty()) {
                if (const auto replaced = replacedMap()) {
                    ungrabServer();
                    if (readOtherwiseIn(*replaced)) {
                        fail(Stop::failed, kMapChanged);
                        break;
                    }
                    qv::log(QStringLiteral("scrittura sintetica: la mappa della tastiera è stata sostituita durante "
                                           "la scrittura, i tasti liberi si riscrivono"));
                    if (const QString settled = settleMap(); !settled.isEmpty()) {
                        fail(Stop::failed, settled);
                        break;
                    }
                    m_mapEventsSeen = m_mapEvents;
                    mappedUntil = next; // the characters ahead again, on the spare keys of the new map
                    continue;
                }
            }
            if (!failure.isEmpty()) {
                ungrabServer();
                fail(Stop::failed, failure);
                break;
            }
            if (!m_receivers.stillReaches(m_receiver, options.ownWindowsChosen)) {
                ungrabServer();
                qv::log(QStringLiteral("scrittura sintetica: il focus è passato a un'altra finestra dopo %1 di %2 "
                                       "caratteri; nessuno le è stato inviato")
                            .arg(next)
                            .arg(graphemes.size()));
                fail(Stop::focusMoved, QStringLiteral("il focus è passato a un'altra finestra durante la scrittura"));
                break;
            }
            const qsizetype burstEnd = std::min(next + burst, mappedUntil);
            const qsizetype first = next;
            bool sent = true;
            readUserLocks();
            for (; sent && next < burstEnd; ++next)
                sent = sendGrapheme(graphemes[next], options);
            lockTo(m_userLocks);
            ungrabServer();
            if (!sent) {
                fail(Stop::failed, QStringLiteral("connessione X persa durante la scrittura"));
                break;
            }
            if (options.pause.count() > 0)
                std::this_thread::sleep_for(options.pause * (next - first));
        }
        // A grapheme counts as sent only once the server has it, and as typed only while the map it was typed
        // with still stands, or reads every key sent the same: a map another client changed meanwhile (XWayland's)
        // may have made the windows read the keys as other characters, and the whole text goes to the clipboard.
        if (result.error.isEmpty() && !m_lost) {
            XSync(m_display, False);
            const bool lost = X11EventLoop::takeLastError() != 0 || m_lost;
            const auto replaced = lost ? std::nullopt : replacedMap();
            if (lost)
                fail(Stop::failed, QStringLiteral("connessione X persa durante la scrittura"));
            else if (replaced && readOtherwiseIn(*replaced))
                fail(Stop::failed, kMapChanged);
            else
                result.graphemesSent = graphemes.size();
        }
        if (result.error == kMapChanged)
            result.graphemesSent = 0;
        m_lastTyping = std::chrono::steady_clock::now();
        m_restorePending = true;
        lock.unlock();
        m_wake.notify_all();
        return result;
    }

    bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) override
    {
        std::unique_lock lock(m_mutex);
        const auto keysym = KeyTable::keysymForMacKeyCode(macKeyCode);
        if (!keysym)
            return false;
        if (!waitWhileKeysHeld(Options {}.keysHeldTimeout).isEmpty())
            return false;
        SyntheticInput::PostingScope posting;
        m_target = m_receivers.find(true).client;
        if (!settleMap().isEmpty())
            return false;
        const quint32 x11 = KeyTable::x11ModifiersForCarbon(carbonModifiers);
        std::vector<KeyCode> mods;
        for (const quint32 modifier : KeyTable::modifierKeysymsForCarbon(carbonModifiers))
            mods.push_back(codeOf(KeySym(modifier)));
        KeyCode code = codeOf(KeySym(*keysym));
        bool shift = false;
        Locks locks;
        if (code == 0 || isSpareCode(code)) {
            Assigned assigned = assignSpare({ KeySym(*keysym) });
            if (assigned == Assigned::narrowed)
                assigned = assignSpare({ KeySym(*keysym) });
            if (assigned != Assigned::yes)
                return false;
            Slot* slot = slotFor(KeySym(*keysym));
            code = slot ? slot->code : 0;
            shift = slot && !m_wide && slot->level == 1;
            if (slot) {
                markUnread(*slot);
                locks = locksOf(*slot);
            }
        }
        if (code == 0)
            return false;
        readUserLocks();
        lockTo(locks);
        for (const KeyCode m : mods)
            XTestFakeKeyEvent(m_display, m, True, CurrentTime);
        press(code, shift && !(x11 & KeyTable::x11Shift));
        for (auto it = mods.rbegin(); it != mods.rend(); ++it)
            XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
        lockTo(m_userLocks);
        XSync(m_display, False);
        drainEvents();
        m_lastTyping = std::chrono::steady_clock::now();
        m_restorePending = true;
        lock.unlock();
        m_wake.notify_all();
        return X11EventLoop::takeLastError() == 0 && !m_lost;
    }

private:
    // A client that takes longer than this to show it read its keys is taken to be hung, not busy.
    static constexpr auto kReadWait = 5000ms;
    static constexpr unsigned long kMapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    inline static const QString kMapChanged = QStringLiteral("la mappa della tastiera è cambiata durante la scrittura");

    // Levels of a wide spare key: bit 0 Shift, bit 1 Mod5 (the third-level shift, which no toolkit takes for a
    // shortcut); Lock is cleared so it changes no case.
    static constexpr std::array<unsigned, 2> kLevelMods { ShiftMask, Mod5Mask };
    static constexpr int kWideGroups = XkbNumKbdGroups;
    static constexpr int kWideLevels = 1 << kLevelMods.size();
    static constexpr unsigned kLockedByTyping = ShiftMask | LockMask | Mod5Mask;
    static constexpr unsigned levelMods(int level)
    {
        unsigned mods = 0;
        for (size_t bit = 0; bit < kLevelMods.size(); ++bit)
            if (level & (1 << bit))
                mods |= kLevelMods[bit];
        return mods;
    }

    struct Slot {
        KeyCode code;
        int group; // always 0 on a narrow key
        int level; // on a narrow key 0 plain, 1 with Shift; on a wide one the bits of levelMods
        KeySym sym;
        KeySym written; // what the server has
        quint64 lastUse; // order of use, for the least recently used
        bool unread; // pressed since the windows last showed they had read their keys
    };

    static bool isSpecial(const QString& g)
    {
        return g == QStringLiteral("\n") || g == QStringLiteral("\r") || g == QStringLiteral("\r\n")
            || g == QStringLiteral("\t");
    }

    // The keycode and Shift need of a keysym on the first two levels of the current map; 0 when absent.
    std::pair<KeyCode, bool> onKeyboardKey(KeySym sym) const
    {
        for (int level = 0; level < std::min(m_map.perCode, 2); ++level)
            for (int code = m_map.minCode; code <= m_map.maxCode; ++code)
                if (m_map.at(code, level) == sym && !isSpareCode(KeyCode(code)))
                    return { KeyCode(code), level == 1 };
        return { 0, false };
    }
    // The key of a keysym on the keyboard as it is (a modifier, Return, Tab); 0 when absent.
    KeyCode codeOf(KeySym sym) const { return onKeyboardKey(sym).first; }
    bool onKeyboard(KeySym sym) const { return onKeyboardKey(sym).first != 0; }

    bool isSpareCode(KeyCode code) const
    {
        return std::any_of(m_slots.begin(), m_slots.end(), [code](const Slot& s) { return s.code == code; });
    }

    Slot* slotFor(KeySym sym)
    {
        for (Slot& s : m_slots)
            if (s.sym == sym)
                return &s;
        return nullptr;
    }

    enum class Assigned {
        yes,
        unread, // nothing changed: a slot to reuse may still be unread by a window that does not show it read it
        narrowed, // the server refused the wide keys: the slots are now the narrow ones, none of them in use
        refused, // the server refused the new characters
    };
    // Gives every keysym of the batch a spare slot, reusing the least recently used ones.
    [[nodiscard]] Assigned assignSpare(const std::vector<KeySym>& batch)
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
    bool readersCaughtUp()
    {
        if (std::none_of(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.unread; }))
            return true;
        for (const Window window : m_readers)
            if (!caughtUp(window))
                return false;
        m_readers.clear();
        for (Slot& s : m_slots)
            s.unread = false;
        return true;
    }

    // The server's keyboard map, as the core protocol gives it; empty when the display cannot be reached.
    struct KeyboardMap {
        int minCode = 0, maxCode = -1, perCode = 0;
        std::vector<KeySym> syms;
        KeySym at(int code, int level) const
        {
            return code >= minCode && code <= maxCode && level < perCode
                ? syms[size_t((code - minCode) * perCode + level)]
                : NoSymbol;
        }
        bool operator==(const KeyboardMap&) const = default;
    };
    // The map of a keyboard device: levels 1 and 2 of the first group, then the key's other keysyms. Through
    // the core protocol (the core keyboard's) without XKB.
    KeyboardMap readServerMap(unsigned device)
    {
        KeyboardMap map;
        if (m_lost)
            return map;
        if (!hasXkb())
            return readCoreMap();
        XkbDescPtr xkb = XkbGetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, device);
        if (!xkb || m_lost) {
            if (xkb)
                XkbFreeKeyboard(xkb, 0, True);
            X11EventLoop::takeLastError();
            return map;
        }
        map.minCode = xkb->min_key_code;
        map.maxCode = xkb->max_key_code;
        map.perCode = 2;
        for (int code = map.minCode; code <= map.maxCode; ++code)
            map.perCode = std::max(map.perCode, XkbKeyNumSyms(xkb, code) + 2);
        map.syms.assign(size_t(map.maxCode - map.minCode + 1) * size_t(map.perCode), NoSymbol);
        for (int code = map.minCode; code <= map.maxCode; ++code) {
            KeySym* row = &map.syms[size_t(code - map.minCode) * size_t(map.perCode)];
            const int width = XkbKeyNumGroups(xkb, code) > 0 ? XkbKeyGroupWidth(xkb, code, 0) : 0;
            for (int level = 0; level < std::min(width, 2); ++level)
                row[level] = XkbKeySymEntry(xkb, code, level, 0);
            std::copy_n(XkbKeySymsPtr(xkb, code), XkbKeyNumSyms(xkb, code), row + 2);
        }
        XkbFreeKeyboard(xkb, 0, True);
        return map;
    }
    KeyboardMap readCoreMap()
    {
        KeyboardMap map;
        XDisplayKeycodes(m_display, &map.minCode, &map.maxCode);
        KeySym* syms
            = XGetKeyboardMapping(m_display, KeyCode(map.minCode), map.maxCode - map.minCode + 1, &map.perCode);
        if (syms && !m_lost)
            map.syms.assign(syms, syms + size_t(map.maxCode - map.minCode + 1) * size_t(map.perCode));
        else
            map.perCode = 0;
        if (syms)
            XFree(syms);
        return map;
    }

    bool hasXkb()
    {
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        return !m_lost && XkbQueryExtension(m_display, &opcode, &event, &error, &major, &minor);
    }

    // The keys go out from the server's XTEST keyboard, which keeps a map of its own: the windows read them
    // with that map (the core keyboard takes it over with the first of them). The core keyboard stands in
    // without XKB or XInput 2.
    unsigned xtestKeyboard()
    {
        int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
        if (!hasXkb() || !XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error)
            || XIQueryVersion(m_display, &major, &minor) != Success)
            return XkbUseCoreKbd;
        const Atom xtest = XInternAtom(m_display, "XTEST Device", True);
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count);
        unsigned found = XkbUseCoreKbd;
        for (int i = 0; devices && i < count && found == XkbUseCoreKbd; ++i) {
            if (devices[i].use != XISlaveKeyboard || xtest == None)
                continue;
            int properties = 0;
            Atom* names = XIListProperties(m_display, devices[i].deviceid, &properties);
            if (names && std::find(names, names + properties, xtest) != names + properties)
                found = unsigned(devices[i].deviceid);
            if (names)
                XFree(names);
        }
        if (devices)
            XIFreeDeviceInfo(devices);
        X11EventLoop::takeLastError();
        return found;
    }

    // Its extension says so from version 23; before, the names of its input devices.
    bool isXWayland()
    {
        int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
        if (XQueryExtension(m_display, "XWAYLAND", &opcode, &event, &error))
            return true;
        if (!XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error)
            || XIQueryVersion(m_display, &major, &minor) != Success)
            return false;
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count);
        bool found = false;
        for (int i = 0; devices && i < count && !found; ++i)
            found = devices[i].name && QByteArray(devices[i].name).startsWith("xwayland-");
        if (devices)
            XIFreeDeviceInfo(devices);
        X11EventLoop::takeLastError();
        return found;
    }

    // Starts over from that map: its keycodes without any keysym become the spare ones, none of them in use.
    void takeServerMap(KeyboardMap map)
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

    // Another client may have replaced the whole map since the typer last wrote it. The spare keycodes found
    // before may hold keys then, Return and Shift may sit elsewhere, and keys pressed by their place in the old
    // map would come out as other characters, or none.
    void followServerMap()
    {
        KeyboardMap now = readServerMap(m_device);
        if (now.syms.empty() || now == m_map)
            return;
        qv::log(
            QStringLiteral("scrittura sintetica: la mappa della tastiera è cambiata, i tasti liberi si ricalcolano"));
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
    [[nodiscard]] QString settleMap()
    {
        followServerMap();
        drainEvents();
        if (!m_mapChanged && readServerMap(XkbUseCoreKbd) == m_map)
            return {};
        if (m_target != None && !caughtUp(m_target))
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
    bool announceMap()
    {
        m_coreAnnounced = !hasXkb(); // the core protocol knows one map only
        handMapToCoreKeyboard();
        if (!m_coreAnnounced)
            ownChange([this] { pressBlankKey(); });
        return m_coreAnnounced && readServerMap(XkbUseCoreKbd) == m_map;
    }

    // Writes the XTEST keyboard's whole map to itself: the core keyboard, when the XTEST keyboard was the
    // last to type, takes it with it (else with the next key sent).
    void handMapToCoreKeyboard()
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

    // Presses a spare keycode that holds no character, if one is free: the window reads nothing from it, as
    // long as the keycode gets no character before the window read it (it counts as used, like a typed one).
    void pressBlankKey()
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

    // The core keyboard's map when it is no longer the one the typing started with, else none. The whole map is read
    // only after the server told of a change since the last look (the core keyboard taking the XTEST keyboard's map
    // back after a key of another keyboard is one): without one, the events read so far say it stands. A change undone
    // in between is not seen here; the next typing tells the windows the map again.
    std::optional<KeyboardMap> replacedMap()
    {
        drainEvents();
        if (m_mapEvents == m_mapEventsSeen)
            return std::nullopt;
        m_mapEventsSeen = m_mapEvents;
        KeyboardMap now = readServerMap(XkbUseCoreKbd);
        if (now == m_map)
            return std::nullopt;
        return now;
    }

    // Whether a key sent in this typing may read as another character in that map than in the one it was sent
    // with: a key on a spare keycode the window has not shown it read, or a keycode that reads otherwise there.
    bool readOtherwiseIn(const KeyboardMap& now) const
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

    // Graphemes sent under one server grab: as many as the pace allows in about 10 ms, the pause after each taken
    // after the burst, so that neither the checks nor the grab come once per grapheme.
    static qsizetype burstLength(std::chrono::microseconds pause)
    {
        constexpr std::chrono::microseconds slice = 10ms;
        return pause.count() <= 0 ? 32 : std::clamp<qsizetype>(slice / pause, 1, 32);
    }

    // Hears of every change of the keyboard maps the typer uses: the core keyboard's and the XTEST keyboard's.
    void listenForMapChanges()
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
    template <typename Change> void ownChange(Change&& change)
    {
        drainEvents();
        const bool changed = m_mapChanged;
        const quint64 events = m_mapEvents;
        change();
        XSync(m_display, False);
        drainEvents();
        m_mapChanged = changed;
        m_mapEvents = events;
    }

    // Notes what an event says of the keyboard maps.
    void noteEvent(const XEvent& event)
    {
        if (event.type == MappingNotify) {
            m_mapChanged = true;
            ++m_mapEvents;
            return;
        }
        if (m_xkbEvent < 0 || event.type != m_xkbEvent)
            return;
        const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
        if (xkb.any.xkb_type != XkbMapNotify && xkb.any.xkb_type != XkbNewKeyboardNotify)
            return;
        m_mapChanged = true;
        ++m_mapEvents;
        if (unsigned(xkb.any.device) == m_coreKeyboard)
            m_coreAnnounced = true;
    }

    // Writes the changed spare slots to the server in one request. False when the server refused it; a refusal
    // of the wide keys before any was written leaves the typer with the narrow ones (`m_wide` false).
    [[nodiscard]] bool writeSpare()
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
                qv::log(
                    QStringLiteral("scrittura sintetica: il server rifiuta i tasti da 16 caratteri, se ne usano 2"));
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

    // The four-level key type of the map (Shift, and the third-level shift on Mod5); -1 when it has none. A type
    // added to the map is not seen by clients that read the map before (Xlib, Qt): the spare keys use one they have.
    static int wideKeyType(XkbDescPtr xkb)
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

    // Sends every spare key as its slots are now, 4 groups of 4 levels each, an unused key as no key at all.
    bool sendWideSpare()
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
            if (XkbChangeTypesOfKey(
                    m_xkb, first->code, empty ? 0 : kWideGroups, XkbAllGroupsMask, types.data(), nullptr)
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
    void sendSpare(KeyCode first, KeyCode last)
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

    // Whether the client of the window has handled every event sent to it before now: its answer to a
    // ping where it takes pings, else its redrawing of a spot it was told to repaint. A window that is
    // gone has no keys left to read. False when it gave no answer within kReadWait.
    bool caughtUp(Window target)
    {
        if (m_lost)
            return false;
        Atom* protocols = nullptr;
        int count = 0;
        bool pings = false;
        if (XGetWMProtocols(m_display, target, &protocols, &count)) {
            pings = std::find(protocols, protocols + count, m_wmPing) != protocols + count;
            XFree(protocols);
        }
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

    // Pings the window; its answer comes only once its client has handled every event sent before.
    bool pingAnswered(Window target, std::chrono::steady_clock::time_point deadline)
    {
        XEvent ping {};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = target;
        ping.xclient.message_type = m_wmProtocols;
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = long(m_wmPing);
        ping.xclient.data.l[1] = long(++m_pingSerial);
        ping.xclient.data.l[2] = long(target);
        XSendEvent(m_display, target, False, NoEventMask, &ping);
        XFlush(m_display);
        return awaitEvent(deadline, [&](const XEvent& event) {
            return event.type == ClientMessage && event.xclient.message_type == m_wmProtocols
                && Atom(event.xclient.data.l[0]) == m_wmPing && event.xclient.data.l[1] == long(m_pingSerial)
                && Window(event.xclient.data.l[2]) == target;
        });
    }

    // Tells the client's windows that one pixel of each lost its content and waits until the client
    // paints one of them again: a client handles its events in order, so the keys sent before came
    // first. Other drawing of the client only counts when it covers that pixel, picked anew each time.
    bool redrawnOnRequest(Window target, std::chrono::steady_clock::time_point deadline)
    {
        if (m_damageEvent < 0)
            return false;
        struct Probe {
            Window window;
            Damage damage;
            int x, y;
        };
        std::vector<Probe> probes;
        std::vector<Window> pending { target };
        const std::vector<Area> above = areasAbove(target);
        bool viewable = false;
        while (!pending.empty() && probes.size() < 64) {
            const Window w = pending.back();
            pending.pop_back();
            XWindowAttributes a {};
            if (!XGetWindowAttributes(m_display, w, &a))
                continue;
            if (a.c_class == InputOutput && a.map_state == IsViewable && a.width > 0 && a.height > 0) {
                viewable = true;
                // A spot no other window covers (the server draws nothing there, and no repaint would show), away
                // from the edges, where a client may keep a border it does not repaint.
                if (const auto spot = uncoveredSpot(w, a, above))
                    probes.push_back(
                        { w, XDamageCreate(m_display, w, XDamageReportRawRectangles), spot->first, spot->second });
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
        drainEvents();
        for (const Probe& p : probes) {
            XEvent expose {};
            expose.xexpose.type = Expose;
            expose.xexpose.window = p.window;
            expose.xexpose.x = p.x;
            expose.xexpose.y = p.y;
            expose.xexpose.width = 1;
            expose.xexpose.height = 1;
            expose.xexpose.count = 0;
            XSendEvent(m_display, p.window, False, NoEventMask, &expose);
        }
        XFlush(m_display);
        // Nothing of it on screen (the window manager's own focus holder): no text can show there either. A window
        // covered whole by others cannot show it repainted.
        if (probes.empty())
            return !viewable;
        const bool redrawn = awaitEvent(deadline, [&](const XEvent& event) {
            if (event.type != m_damageEvent + XDamageNotify)
                return false;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            return std::any_of(probes.begin(), probes.end(), [&](const Probe& p) {
                return damage.damage == p.damage && damage.area.x <= p.x && damage.area.y <= p.y
                    && damage.area.x + damage.area.width > p.x && damage.area.y + damage.area.height > p.y;
            });
        });
        for (const Probe& p : probes)
            XDamageDestroy(m_display, p.damage);
        XSync(m_display, False);
        X11EventLoop::takeLastError(); // a window that went away meanwhile
        drainEvents();
        return redrawn;
    }

    struct Area {
        int x, y, width, height; // root coordinates
        bool holds(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    };

    // The windows on screen stacked above the top-level window that holds `target`.
    std::vector<Area> areasAbove(Window target)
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

    // A spot of the window, in its own coordinates, that none of the areas covers; none when no spot tried is free.
    std::optional<std::pair<int, int>> uncoveredSpot(
        Window w, const XWindowAttributes& a, const std::vector<Area>& above)
    {
        int rootX = 0, rootY = 0;
        Window child = None;
        if (!XTranslateCoordinates(m_display, w, DefaultRootWindow(m_display), 0, 0, &rootX, &rootY, &child))
            return std::nullopt;
        std::uniform_int_distribution<int> xs(a.width / 8, std::max(a.width / 8, a.width * 7 / 8 - 1)),
            ys(a.height / 8, std::max(a.height / 8, a.height * 7 / 8 - 1));
        for (int attempt = 0; attempt < 32; ++attempt) {
            const int x = xs(m_random), y = ys(m_random);
            if (std::none_of(above.begin(), above.end(), [&](const Area& r) { return r.holds(rootX + x, rootY + y); }))
                return std::pair { x, y };
        }
        return std::nullopt;
    }

    // Reads events until one matches or the deadline passes.
    template <typename Match> bool awaitEvent(std::chrono::steady_clock::time_point deadline, Match&& match)
    {
        while (!m_lost) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                noteEvent(event);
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

    void press(KeyCode code, bool withShift)
    {
        const KeyCode shift = codeOf(XK_Shift_L);
        m_pressed.set(code);
        if (withShift) {
            m_pressed.set(shift);
            XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (withShift)
            XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
    }

    // Posts the grapheme's events without waiting for the server.
    bool sendGrapheme(const QString& g, const Options& options)
    {
        if (m_lost)
            return false;
        if (isSpecial(g)) {
            const bool tab = g == QStringLiteral("\t");
            lockTo({});
            press(codeOf(tab ? XK_Tab : XK_Return), !tab && options.newlineAsShiftReturn);
            return true;
        }
        for (const KeySym s : keysymsOf(g)) {
            if (const auto [code, shift] = onKeyboardKey(s); code != 0) {
                lockTo({});
                press(code, shift);
            } else if (Slot* slot = slotFor(s)) {
                slot->lastUse = ++m_useCounter;
                markUnread(*slot);
                lockTo(locksOf(*slot));
                press(slot->code, !m_wide && slot->level == 1);
            } else {
                return false;
            }
        }
        return true;
    }

    // The locked group and modifiers a key is read with. The keys of the keyboard's first group go out with none
    // of them: a Caps Lock or a second layout the user left on would change the text.
    struct Locks {
        int group = 0;
        unsigned mods = 0;
        bool operator==(const Locks&) const = default;
    };
    Locks locksOf(const Slot& slot) const { return m_wide ? Locks { slot.group, levelMods(slot.level) } : Locks {}; }

    // Notes the user's locks, to be given back after the keys; with the narrow keys nothing is locked.
    void readUserLocks()
    {
        XkbStateRec state {};
        if (m_wide && !m_lost && XkbGetState(m_display, XkbUseCoreKbd, &state) == Success)
            m_userLocks = { state.locked_group, state.locked_mods & kLockedByTyping };
        m_locks = m_userLocks;
    }
    // Locks the group and modifiers of the next key (keyboard state: no client re-reads the map for it).
    void lockTo(Locks locks)
    {
        if (!m_wide || m_lost || locks == m_locks)
            return;
        if (locks.group != m_locks.group)
            XkbLockGroup(m_display, XkbUseCoreKbd, unsigned(locks.group));
        if (locks.mods != m_locks.mods)
            XkbLockModifiers(m_display, XkbUseCoreKbd, kLockedByTyping, locks.mods);
        m_locks = locks;
    }

    void markUnread(Slot& slot)
    {
        slot.unread = true;
        if (m_target != None && std::find(m_readers.begin(), m_readers.end(), m_target) == m_readers.end())
            m_readers.push_back(m_target);
    }

    void restoreSpare()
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
    void restoreLoop()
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

    void drainEvents()
    {
        while (!m_lost && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            noteEvent(event);
        }
    }

    // The keys down now, by keycode; empty when the display cannot be reached.
    std::optional<std::array<char, 32>> keysDown()
    {
        if (m_lost)
            return std::nullopt;
        std::array<char, 32> keys {};
        XQueryKeymap(m_display, keys.data());
        if (m_lost)
            return std::nullopt;
        return keys;
    }
    static bool anyDown(const std::array<char, 32>& keys)
    {
        return std::any_of(keys.begin(), keys.end(), [](char c) { return c != 0; });
    }

    // Returns with the server grabbed and no key down, so that no other client's key (a
    // remote-control tool, a test's xdotool) can come between the check and the grapheme's events;
    // the failure's text when a key stays down past the timeout.
    QString grabServerWithNoKeyDown(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            XGrabServer(m_display);
            const auto keys = keysDown();
            if (!keys)
                return QStringLiteral("connessione X persa durante la scrittura");
            if (!anyDown(*keys))
                return {};
            ungrabServer();
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (QString failure = waitWhileKeysHeld(std::max(left, 0ms)); !failure.isEmpty())
                return failure;
        }
    }
    void ungrabServer()
    {
        if (m_lost)
            return;
        XUngrabServer(m_display);
        XFlush(m_display); // now: the typing may sleep next
    }

    // Waits while any key is down; the failure's text when one stays down past the timeout or the
    // display went away, else empty.
    QString waitWhileKeysHeld(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        bool logged = false;
        for (;;) {
            const auto keys = keysDown();
            if (!keys)
                return QStringLiteral("connessione X persa durante la scrittura");
            if (!anyDown(*keys))
                return {};
            if (!logged) {
                qv::log(QStringLiteral("scrittura sintetica in pausa: un tasto è premuto"));
                logged = true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return QStringLiteral("un tasto resta premuto: scrittura interrotta");
            std::this_thread::sleep_for(5ms);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    Display* m_display;
    unsigned m_device = XkbUseCoreKbd; // the keyboard device the keys go out from
    XkbDescPtr m_xkb = nullptr;
    KeyboardMap m_map; // the server's map as the typer last read or wrote it
    int m_xkbEvent = -1; // event code of XKB; -1 without it
    unsigned m_coreKeyboard = XkbUseCoreKbd; // the core keyboard's device id
    bool m_mapChanged = false; // another client changed a map since the typer last told the windows its own
    bool m_coreAnnounced = false; // the core keyboard told its clients of a change
    Atom m_wmProtocols = None;
    Atom m_wmPing = None;
    int m_damageEvent = -1; // event base of DAMAGE; -1 without it
    unsigned long m_pingSerial = 0;
    Window m_target = None; // where the keys of the current typing go
    X11KeyReceiver m_receivers;
    X11KeyReceiver::Found m_receiver; // who the keys of the current typing reach
    quint64 m_mapEvents = 0; // the keyboard map changes the server told of
    quint64 m_mapEventsSeen = 0; // ... when the typer last compared the map
    std::vector<Window> m_readers; // windows given spare keys since they last showed they read them
    std::minstd_rand m_random { 60 };
    std::atomic<bool> m_lost = false;
    std::bitset<256> m_pressed; // the keycodes the current typing pressed
    std::vector<Slot> m_slots; // by keycode, group and level
    bool m_wide = false; // the spare keys carry 4 groups of 8 levels each, else 2 levels
    bool m_wideRefused = false; // the server refused wide keys once
    // XWayland: the compositor hands its keyboard other maps, whose third level Mod5 may not select (a virtual
    // keyboard's has no level-three key), and the keys of the upper levels came out as those of the lower ones.
    bool m_xwayland = false;
    Locks m_userLocks; // the locks the user had when the current keys began
    Locks m_locks; // the locks as the typer last set them
    quint64 m_useCounter = 0;
    std::chrono::steady_clock::time_point m_lastTyping;
    bool m_restorePending = false;
    bool m_stopping = false;
    std::thread m_restorer;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<SyntheticTyper> makeX11SyntheticTyper(const QString& display, QString* error)
{
    Display* d = X11EventLoop::openDisplay(display, error);
    if (!d)
        return nullptr;
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &errorBase, &major, &minor)) {
        XCloseDisplay(d);
        if (error)
            *error = QStringLiteral("estensione XTEST assente");
        return nullptr;
    }
    return std::make_shared<X11SyntheticTyper>(d);
}

} // namespace LinuxFacilities
