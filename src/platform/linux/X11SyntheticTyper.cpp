#include "platform/SyntheticTyper.h"

#include "platform/KeyTable.h"
#include "platform/SyntheticInput.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"

#include <QTextBoundaryFinder>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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
// A spare keycode keeps its character until it is needed for another one (least recently used
// first), remaps happen a batch at a time with one sync per batch, and all spare keycodes are given
// back a little after the typing ends. Clients read the keyboard map lazily, after the event that
// used it: changing a keycode right after its use would make a slow client read the new character.
class X11SyntheticTyper final : public SyntheticTyper {
public:
    explicit X11SyntheticTyper(Display* display)
        : m_display(display)
    {
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(display, &minCode, &maxCode);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
        for (int code = maxCode; code >= minCode && m_spare.size() < 32; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
            if (empty)
                m_spare.push_back({ KeyCode(code), NoSymbol, 0 });
        }
        XFree(map);
        X11EventLoop::watchConnection(m_display, &m_lost);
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
            restoreSpare();
            XCloseDisplay(m_display);
        }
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
        SyntheticInput::PostingScope posting;
        if (!waitForKeysUpAndReleaseModifiers()) {
            result.error = QStringLiteral("connessione al display X persa");
            return result;
        }

        qsizetype next = 0;
        while (next < graphemes.size()) {
            // One batch: the graphemes whose missing characters fit on the spare keycodes together.
            std::vector<KeySym> batch;
            qsizetype end = next;
            for (; end < graphemes.size(); ++end) {
                std::vector<KeySym> needed;
                for (const KeySym s : keysymsOf(graphemes[end]))
                    if (!isSpecial(graphemes[end]) && !onKeyboard(s)
                        && std::find(batch.begin(), batch.end(), s) == batch.end()
                        && std::find(needed.begin(), needed.end(), s) == needed.end())
                        needed.push_back(s);
                if (batch.size() + needed.size() > m_spare.size())
                    break;
                batch.insert(batch.end(), needed.begin(), needed.end());
            }
            if (end == next) {
                result.error = m_spare.empty() ? QStringLiteral("nessun keycode libero per la scrittura sintetica")
                                               : QStringLiteral("carattere troppo complesso per la tastiera virtuale");
                return result;
            }
            assignSpare(batch);
            for (; next < end; ++next) {
                if (!sendGrapheme(graphemes[next], options)) {
                    result.error = QStringLiteral("connessione X persa durante la scrittura");
                    return result;
                }
                ++result.graphemesSent;
                std::this_thread::sleep_for(options.pause);
            }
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
        SyntheticInput::PostingScope posting;
        if (!waitForKeysUpAndReleaseModifiers())
            return false;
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
        if (code == 0) {
            assignSpare({ KeySym(*keysym) });
            code = spareFor(KeySym(*keysym));
        }
        if (code == 0)
            return false;
        for (const KeyCode m : mods)
            XTestFakeKeyEvent(m_display, m, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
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
    struct Spare {
        KeyCode code;
        KeySym sym;
        quint64 lastUse;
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
        return std::any_of(m_spare.begin(), m_spare.end(), [code](const Spare& s) { return s.code == code; });
    }

    KeyCode spareFor(KeySym sym) const
    {
        for (const Spare& s : m_spare)
            if (s.sym == sym)
                return s.code;
        return 0;
    }

    // Gives every keysym of the batch a spare keycode, reusing the least recently used ones.
    void assignSpare(const std::vector<KeySym>& batch)
    {
        std::vector<KeySym> missing;
        for (const KeySym sym : batch)
            if (spareFor(sym) == 0)
                missing.push_back(sym);
        if (missing.empty())
            return;
        bool reused = false;
        for (const KeySym sym : missing) {
            Spare* victim = nullptr;
            for (Spare& s : m_spare) {
                if (std::find(batch.begin(), batch.end(), s.sym) != batch.end() && s.sym != NoSymbol)
                    continue;
                if (!victim || s.lastUse < victim->lastUse)
                    victim = &s;
            }
            if (!victim)
                return;
            reused = reused || victim->sym != NoSymbol;
            victim->sym = sym;
            victim->lastUse = ++m_useCounter;
        }
        if (reused) // give clients time to read the map for the characters typed on these keys
            std::this_thread::sleep_for(150ms);
        for (const Spare& s : m_spare) {
            if (m_lost)
                return;
            if (std::find(missing.begin(), missing.end(), s.sym) == missing.end())
                continue;
            KeySym syms[2] = { s.sym, s.sym };
            XChangeKeyboardMapping(m_display, s.code, 2, syms, 1);
        }
        XSync(m_display, False);
        drainEvents();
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

    bool sendGrapheme(const QString& g, const Options& options)
    {
        if (m_lost)
            return false;
        if (isSpecial(g)) {
            const bool tab = g == QStringLiteral("\t");
            press(XKeysymToKeycode(m_display, tab ? XK_Tab : XK_Return), !tab && options.newlineAsShiftReturn);
        } else {
            for (const KeySym s : keysymsOf(g)) {
                if (const auto [code, shift] = onKeyboardKey(s); code != 0) {
                    press(code, shift);
                } else if (const KeyCode spare = spareFor(s); spare != 0) {
                    for (Spare& sp : m_spare)
                        if (sp.code == spare)
                            sp.lastUse = ++m_useCounter;
                    press(spare, false);
                } else {
                    return false;
                }
            }
        }
        XSync(m_display, False); // a grapheme counts as sent only once the server has it
        return X11EventLoop::takeLastError() == 0 && !m_lost;
    }

    void restoreSpare()
    {
        if (m_lost)
            return;
        bool any = false;
        for (Spare& s : m_spare) {
            if (s.sym == NoSymbol)
                continue;
            KeySym none[2] = { NoSymbol, NoSymbol };
            XChangeKeyboardMapping(m_display, s.code, 2, none, 1);
            s.sym = NoSymbol;
            any = true;
        }
        if (any)
            XSync(m_display, False);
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

    // A key the user still holds would mix into the typed text: wait a little for ordinary keys to
    // come up (the shortcut's key), then release the modifiers that are still down.
    // False when the display cannot be reached.
    bool waitForKeysUpAndReleaseModifiers()
    {
        XModifierKeymap* modmap = XGetModifierMapping(m_display);
        if (!modmap)
            return false;
        auto isModifier = [&](int code) {
            for (int i = 0; i < 8 * modmap->max_keypermod; ++i)
                if (modmap->modifiermap[i] == code)
                    return code != 0;
            return false;
        };
        char keys[32] = {};
        const auto deadline = std::chrono::steady_clock::now() + 1s;
        for (;;) {
            if (m_lost) {
                XFreeModifiermap(modmap);
                return false;
            }
            XQueryKeymap(m_display, keys);
            bool ordinaryHeld = false;
            for (int code = 8; code < 256; ++code)
                if ((keys[code / 8] >> (code % 8)) & 1)
                    ordinaryHeld = ordinaryHeld || !isModifier(code);
            if (!ordinaryHeld || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(10ms);
        }
        for (int code = 8; code < 256 && !m_lost; ++code)
            if (((keys[code / 8] >> (code % 8)) & 1) && isModifier(code))
                XTestFakeKeyEvent(m_display, KeyCode(code), False, CurrentTime);
        XFreeModifiermap(modmap);
        if (!m_lost)
            XSync(m_display, False);
        return !m_lost;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    Display* m_display;
    std::atomic<bool> m_lost = false;
    std::vector<Spare> m_spare;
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
