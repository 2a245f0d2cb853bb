#include "platform/SyntheticTyper.h"

#include "platform/KeyTable.h"
#include "platform/Log.h"
#include "platform/SyntheticInput.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"

#include <QTextBoundaryFinder>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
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
// Shift for the second level); the others travel on spare keycodes (keycodes without any keysym),
// two characters per keycode (plain and Shift). A spare slot keeps its character until it is needed
// for another one (least recently used first). The spare keycodes are rewritten a batch at a time in
// one XKB request over the range of the changed ones, so that every client (the window manager too)
// re-reads the map once per batch, not once per keycode; all of them are given back a little after
// the typing ends. Between graphemes the typing pauses while the user holds any key.
// Clients translate a key with the keyboard map they hold when they get to it, which can be well
// after it was sent (a busy client) and after the map changed again: before a slot is given a new
// character, the focused window is pinged (_NET_WM_PING) and the typing waits for its answer, which
// comes only once the client has handled every key sent before it. A window that does not answer
// pings gets kReuseGrace after the slot's last use instead.
class X11SyntheticTyper final : public SyntheticTyper {
public:
    explicit X11SyntheticTyper(Display* display)
        : m_display(display)
    {
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(display, &minCode, &maxCode);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
        for (int code = minCode; code <= maxCode; ++code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
            if (empty)
                for (int level = 0; level < 2; ++level)
                    m_slots.push_back({ KeyCode(code), level, NoSymbol, NoSymbol, 0, {} });
        }
        XFree(map);
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!m_slots.empty() && XkbQueryExtension(display, &opcode, &event, &error, &major, &minor))
            m_xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        X11EventLoop::watchConnection(m_display, &m_lost);
        m_wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
        m_wmPing = XInternAtom(display, "_NET_WM_PING", False);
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
            // Destroyed right after typing: the client may not have read the last keys yet.
            waitForReaders();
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
        QStringList graphemes;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
            graphemes << text.mid(start, end - start);
            start = end;
        }
        result.graphemesTotal = graphemes.size();
        if (m_lost) {
            result.error = unavailableReason();
            return result;
        }
        if (graphemes.isEmpty())
            return result;
        m_silentWindow = None;
        // Keys the user holds (the shortcut of this dictation still going up, or of the next one, already
        // pressed) would mix into the typed text: the typing waits until every key is up, and never lets
        // a key go on the user's behalf, which would break the shortcut being held.
        if (const QString failure = waitWhileKeysHeld(options.keysHeldTimeout); !failure.isEmpty()) {
            result.error = failure;
            return result;
        }

        SyntheticInput::PostingScope posting;
        qsizetype next = 0;
        while (next < graphemes.size()) {
            // One batch: the graphemes whose missing characters fit on the spare slots together.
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
                result.error = m_slots.empty() ? QStringLiteral("nessun keycode libero per la scrittura sintetica")
                                               : QStringLiteral("carattere troppo complesso per la tastiera virtuale");
                break;
            }
            assignSpare(batch);
            for (; next < end; ++next) {
                // The user's keys mix into synthetic ones (Alt turns letters into shortcuts, Shift
                // changes their case): pause while any key is down. The query's round trip also
                // confirms that the server took the grapheme before.
                QString failure = grabServerWithNoKeyDown(options.keysHeldTimeout);
                if (failure.isEmpty() && X11EventLoop::takeLastError() != 0)
                    failure = QStringLiteral("connessione X persa durante la scrittura");
                if (!failure.isEmpty()) {
                    ungrabServer();
                    result.error = failure;
                    break;
                }
                result.graphemesSent = next;
                const bool sent = sendGrapheme(graphemes[next], options);
                ungrabServer();
                if (!sent) {
                    result.error = QStringLiteral("connessione X persa durante la scrittura");
                    break;
                }
                if (options.pause.count() > 0)
                    std::this_thread::sleep_for(options.pause);
            }
            if (!result.error.isEmpty())
                break;
        }
        // A grapheme counts as sent only once the server has it.
        if (result.error.isEmpty() && !m_lost) {
            XSync(m_display, False);
            if (X11EventLoop::takeLastError() == 0 && !m_lost)
                result.graphemesSent = graphemes.size();
            else
                result.error = QStringLiteral("connessione X persa durante la scrittura");
        }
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
        std::vector<KeyCode> mods;
        const quint32 x11 = KeyTable::x11ModifiersForCarbon(carbonModifiers);
        if (x11 & KeyTable::x11Control)
            mods.push_back(XKeysymToKeycode(m_display, XK_Control_L));
        if (x11 & KeyTable::x11Shift)
            mods.push_back(XKeysymToKeycode(m_display, XK_Shift_L));
        if (x11 & KeyTable::x11Alt)
            mods.push_back(XKeysymToKeycode(m_display, XK_Alt_L));
        if (x11 & KeyTable::x11Super)
            mods.push_back(XKeysymToKeycode(m_display, XK_Super_L));
        KeyCode code = XKeysymToKeycode(m_display, KeySym(*keysym));
        bool shift = false;
        if (code == 0 || isSpareCode(code)) {
            assignSpare({ KeySym(*keysym) });
            const Slot* slot = slotFor(KeySym(*keysym));
            code = slot ? slot->code : 0;
            shift = slot && slot->level == 1;
        }
        if (code == 0)
            return false;
        for (const KeyCode m : mods)
            XTestFakeKeyEvent(m_display, m, True, CurrentTime);
        press(code, shift && !(x11 & KeyTable::x11Shift));
        for (auto it = mods.rbegin(); it != mods.rend(); ++it)
            XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
        XSync(m_display, False);
        drainEvents();
        m_lastTyping = std::chrono::steady_clock::now();
        m_restorePending = true;
        lock.unlock();
        m_wake.notify_all();
        return X11EventLoop::takeLastError() == 0 && !m_lost;
    }

private:
    static constexpr auto kReuseGrace = 60ms;
    // A client that takes longer than this to answer a ping is taken to be hung, not busy.
    static constexpr auto kPingWait = 2000ms;

    struct Slot {
        KeyCode code;
        int level; // 0 plain, 1 with Shift
        KeySym sym;
        KeySym written; // what the server has
        quint64 lastUse; // order of use, for the least recently used
        std::chrono::steady_clock::time_point usedAt;
    };

    static bool isSpecial(const QString& g)
    {
        return g == QStringLiteral("\n") || g == QStringLiteral("\r") || g == QStringLiteral("\r\n")
            || g == QStringLiteral("\t");
    }

    // The keycode and Shift need of a keysym on the first two levels of the current map; 0 when absent.
    std::pair<KeyCode, bool> onKeyboardKey(KeySym sym)
    {
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        if (code == 0 || isSpareCode(code))
            return { 0, false };
        if (XkbKeycodeToKeysym(m_display, code, 0, 0) == sym)
            return { code, false };
        if (XkbKeycodeToKeysym(m_display, code, 0, 1) == sym)
            return { code, true };
        return { 0, false };
    }
    bool onKeyboard(KeySym sym) { return onKeyboardKey(sym).first != 0; }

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

    // Gives every keysym of the batch a spare slot, reusing the least recently used ones.
    void assignSpare(const std::vector<KeySym>& batch)
    {
        std::vector<KeySym> missing;
        for (const KeySym sym : batch)
            if (!slotFor(sym))
                missing.push_back(sym);
        if (missing.empty())
            return;
        std::optional<std::chrono::steady_clock::time_point> lastReusedUse;
        for (const KeySym sym : missing) {
            Slot* victim = nullptr;
            for (Slot& s : m_slots) {
                if (s.sym != NoSymbol && std::find(batch.begin(), batch.end(), s.sym) != batch.end())
                    continue;
                if (!victim || s.lastUse < victim->lastUse)
                    victim = &s;
            }
            if (!victim)
                return;
            if (victim->sym != NoSymbol)
                lastReusedUse = std::max(lastReusedUse.value_or(victim->usedAt), victim->usedAt);
            victim->sym = sym;
            victim->lastUse = ++m_useCounter;
        }
        if (lastReusedUse && !focusedClientCaughtUp())
            std::this_thread::sleep_until(*lastReusedUse + kReuseGrace);
        writeSpare();
    }

    // Before the spare keycodes lose their characters: waits until the focused window answered a
    // ping, else until kReuseGrace after the last use of any of them.
    void waitForReaders()
    {
        std::optional<std::chrono::steady_clock::time_point> lastUse;
        for (const Slot& s : m_slots)
            if (s.written != NoSymbol && s.lastUse != 0)
                lastUse = std::max(lastUse.value_or(s.usedAt), s.usedAt);
        if (lastUse && !focusedClientCaughtUp())
            std::this_thread::sleep_until(*lastUse + kReuseGrace);
    }

    // Writes the changed spare slots to the server: one request over the range of the changed
    // keycodes, the keys between them sent back as the server has them now.
    void writeSpare()
    {
        std::optional<KeyCode> first, last;
        for (const Slot& s : m_slots)
            if (s.sym != s.written) {
                first = std::min(first.value_or(s.code), s.code);
                last = std::max(last.value_or(s.code), s.code);
            }
        if (m_lost || !first)
            return;
        const int count = *last - *first + 1;
        bool written = false;
        if (m_xkb && XkbGetKeySyms(m_display, *first, count, m_xkb) == Success) {
            int twoLevel = XkbTwoLevelIndex;
            bool ok = true;
            for (size_t i = 0; ok && i + 1 < m_slots.size(); i += 2) {
                const KeyCode code = m_slots[i].code;
                if (code < *first || code > *last)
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
                changes.first_key_sym = *first;
                changes.num_key_syms = count;
                written = XkbChangeMap(m_display, m_xkb, &changes);
            }
        }
        if (!written) // without XKB: one core request per keycode
            for (size_t i = 0; i + 1 < m_slots.size(); i += 2) {
                if (m_slots[i].sym == m_slots[i].written && m_slots[i + 1].sym == m_slots[i + 1].written)
                    continue;
                KeySym syms[2] = { m_slots[i].sym, m_slots[i + 1].sym };
                XChangeKeyboardMapping(m_display, m_slots[i].code, 2, syms, 1);
            }
        XSync(m_display, False);
        if (const int error = X11EventLoop::takeLastError(); error != 0)
            qv::log(QStringLiteral("scrittura sintetica: tastiera virtuale non aggiornata (errore X %1)").arg(error));
        for (Slot& s : m_slots)
            s.written = s.sym;
        drainEvents();
    }

    // The top-level window holding the keyboard focus when it answers pings; None otherwise.
    Window focusedPingable()
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        const Window root = DefaultRootWindow(m_display);
        while (focus != None && focus != PointerRoot && focus != root) {
            Atom* protocols = nullptr;
            int count = 0;
            if (XGetWMProtocols(m_display, focus, &protocols, &count)) {
                const bool pings = std::find(protocols, protocols + count, m_wmPing) != protocols + count;
                XFree(protocols);
                return pings ? focus : None;
            }
            Window parent = None, rootReturn = None;
            Window* children = nullptr;
            unsigned childCount = 0;
            if (!XQueryTree(m_display, focus, &rootReturn, &parent, &children, &childCount))
                return None;
            if (children)
                XFree(children);
            focus = parent;
        }
        return None;
    }

    // Pings the focused window and waits for its answer: the client has then handled every key sent
    // before. False when there is no such window or it did not answer within kPingWait.
    bool focusedClientCaughtUp()
    {
        const Window target = focusedPingable();
        X11EventLoop::takeLastError(); // the focus may have gone away while it was looked up
        if (target == None || target == m_silentWindow || m_lost)
            return false;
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
        const auto deadline = std::chrono::steady_clock::now() + kPingWait;
        while (!m_lost) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == m_wmProtocols
                    && Atom(event.xclient.data.l[0]) == m_wmPing && event.xclient.data.l[1] == long(m_pingSerial)
                    && Window(event.xclient.data.l[2]) == target)
                    return true;
            }
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms)
                break;
            pollfd fd { ConnectionNumber(m_display), POLLIN, 0 };
            ::poll(&fd, 1, int(left.count()));
        }
        // Not asked again for this text: a hung window would cost the wait at every batch.
        m_silentWindow = target;
        qv::log(QStringLiteral("scrittura sintetica: la finestra attiva non risponde al ping"));
        return false;
    }

    void press(KeyCode code, bool withShift)
    {
        const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
        if (withShift)
            XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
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
            press(XKeysymToKeycode(m_display, tab ? XK_Tab : XK_Return), !tab && options.newlineAsShiftReturn);
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        for (const KeySym s : keysymsOf(g)) {
            if (const auto [code, shift] = onKeyboardKey(s); code != 0) {
                press(code, shift);
            } else if (Slot* slot = slotFor(s)) {
                slot->lastUse = ++m_useCounter;
                slot->usedAt = now;
                press(slot->code, slot->level == 1);
            } else {
                return false;
            }
        }
        return true;
    }

    void restoreSpare()
    {
        if (m_lost)
            return;
        bool any = false;
        for (Slot& s : m_slots) {
            any = any || s.sym != NoSymbol;
            s.sym = NoSymbol;
        }
        if (any)
            writeSpare();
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
            // A client still reading the last keys would read them as nothing.
            waitForReaders();
            restoreSpare();
            m_restorePending = false;
        }
    }

    void drainEvents()
    {
        while (!m_lost && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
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
    XkbDescPtr m_xkb = nullptr;
    Atom m_wmProtocols = None;
    Atom m_wmPing = None;
    unsigned long m_pingSerial = 0;
    Window m_silentWindow = None;
    std::atomic<bool> m_lost = false;
    std::vector<Slot> m_slots; // by keycode, plain before shifted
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
