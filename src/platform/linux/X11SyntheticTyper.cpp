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
#include <mutex>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Keysyms of a grapheme: the Latin-1 range maps to itself, the rest to the Unicode keysym range.
std::vector<KeySym> keysymsOf(const QString& grapheme)
{
    std::vector<KeySym> syms;
    for (const char32_t cp : grapheme.toUcs4())
        syms.push_back((cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff) ? KeySym(cp) : KeySym(0x01000000 | cp));
    return syms;
}

// Types through XTest. Characters travel on spare keycodes (keycodes without any keysym) that are
// remapped a batch at a time with one sync per batch, and given back at the end.
class X11SyntheticTyper final : public SyntheticTyper {
public:
    explicit X11SyntheticTyper(Display* display)
        : m_display(display)
    {
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(display, &minCode, &maxCode);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
        for (int code = maxCode; code >= minCode && m_spare.size() < 24; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
            if (empty)
                m_spare.push_back(KeyCode(code));
        }
        XFree(map);
    }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    Result typeText(const QString& text, const Options& options) override
    {
        std::lock_guard lock(m_mutex);
        Result result;
        QStringList graphemes;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
            graphemes << text.mid(start, end - start);
            start = end;
        }
        result.graphemesTotal = graphemes.size();
        if (graphemes.isEmpty())
            return result;
        SyntheticInput::PostingScope posting;
        waitForKeysUpAndReleaseModifiers();

        qsizetype next = 0;
        while (next < graphemes.size()) {
            // One batch: as many graphemes as fit on the spare keycodes.
            std::vector<KeySym> batchSyms;
            qsizetype end = next;
            for (; end < graphemes.size(); ++end) {
                const QString& g = graphemes[end];
                if (isSpecial(g))
                    continue;
                std::vector<KeySym> needed;
                for (const KeySym s : keysymsOf(g))
                    if (std::find(batchSyms.begin(), batchSyms.end(), s) == batchSyms.end()
                        && std::find(needed.begin(), needed.end(), s) == needed.end())
                        needed.push_back(s);
                if (batchSyms.size() + needed.size() > m_spare.size())
                    break;
                batchSyms.insert(batchSyms.end(), needed.begin(), needed.end());
            }
            if (end == next && !isSpecial(graphemes[next])) {
                result.error = m_spare.empty() ? QStringLiteral("nessun keycode libero per la scrittura sintetica")
                                               : QStringLiteral("carattere troppo complesso per la tastiera virtuale");
                return result;
            }
            for (size_t i = 0; i < batchSyms.size(); ++i) {
                KeySym syms[2] = {batchSyms[i], batchSyms[i]};
                XChangeKeyboardMapping(m_display, m_spare[i], 2, syms, 1);
            }
            XSync(m_display, False);
            for (; next < end; ++next) {
                if (!sendGrapheme(graphemes[next], batchSyms, options)) {
                    result.error = QStringLiteral("connessione X persa durante la scrittura");
                    restoreSpare(batchSyms.size());
                    return result;
                }
                ++result.graphemesSent;
                std::this_thread::sleep_for(options.pause);
            }
            restoreSpare(batchSyms.size());
            drainEvents();
        }
        return result;
    }

    bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) override
    {
        std::lock_guard lock(m_mutex);
        const auto keysym = KeyTable::keysymForMacKeyCode(macKeyCode);
        if (!keysym)
            return false;
        SyntheticInput::PostingScope posting;
        waitForKeysUpAndReleaseModifiers();
        KeyCode code = XKeysymToKeycode(m_display, KeySym(*keysym));
        bool remapped = false;
        if (code == 0) {
            if (m_spare.empty())
                return false;
            KeySym syms[2] = {KeySym(*keysym), KeySym(*keysym)};
            XChangeKeyboardMapping(m_display, m_spare[0], 2, syms, 1);
            XSync(m_display, False);
            code = m_spare[0];
            remapped = true;
        }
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
        for (const KeyCode m : mods)
            XTestFakeKeyEvent(m_display, m, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        for (auto it = mods.rbegin(); it != mods.rend(); ++it)
            XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
        XSync(m_display, False);
        if (remapped)
            restoreSpare(1);
        drainEvents();
        return X11EventLoop::takeLastError() == 0;
    }

private:
    static bool isSpecial(const QString& g)
    {
        return g == QStringLiteral("\n") || g == QStringLiteral("\r") || g == QStringLiteral("\r\n")
            || g == QStringLiteral("\t");
    }

    bool sendGrapheme(const QString& g, const std::vector<KeySym>& batchSyms, const Options& options)
    {
        if (isSpecial(g)) {
            const bool tab = g == QStringLiteral("\t");
            const KeyCode code = XKeysymToKeycode(m_display, tab ? XK_Tab : XK_Return);
            const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
            const bool withShift = !tab && options.newlineAsShiftReturn;
            if (withShift)
                XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
            if (withShift)
                XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
        } else {
            for (const KeySym s : keysymsOf(g)) {
                const auto at = std::find(batchSyms.begin(), batchSyms.end(), s) - batchSyms.begin();
                XTestFakeKeyEvent(m_display, m_spare[size_t(at)], True, CurrentTime);
                XTestFakeKeyEvent(m_display, m_spare[size_t(at)], False, CurrentTime);
            }
        }
        XFlush(m_display);
        return X11EventLoop::takeLastError() == 0;
    }

    void restoreSpare(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(m_display, m_spare[i], 2, none, 1);
        }
        XSync(m_display, False);
    }

    void drainEvents()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    // A key the user still holds would mix into the typed text: wait a little for ordinary keys to
    // come up (the shortcut's key), then release the modifiers that are still down.
    void waitForKeysUpAndReleaseModifiers()
    {
        XModifierKeymap* modmap = XGetModifierMapping(m_display);
        auto isModifier = [&](int code) {
            for (int i = 0; i < 8 * modmap->max_keypermod; ++i)
                if (modmap->modifiermap[i] == code)
                    return code != 0;
            return false;
        };
        char keys[32];
        const auto deadline = std::chrono::steady_clock::now() + 1s;
        for (;;) {
            XQueryKeymap(m_display, keys);
            bool ordinaryHeld = false;
            for (int code = 8; code < 256; ++code)
                if ((keys[code / 8] >> (code % 8)) & 1)
                    ordinaryHeld = ordinaryHeld || !isModifier(code);
            if (!ordinaryHeld || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(10ms);
        }
        for (int code = 8; code < 256; ++code)
            if (((keys[code / 8] >> (code % 8)) & 1) && isModifier(code))
                XTestFakeKeyEvent(m_display, KeyCode(code), False, CurrentTime);
        XFreeModifiermap(modmap);
        XSync(m_display, False);
    }

    std::mutex m_mutex;
    Display* m_display;
    DisplayPtr m_owner {m_display};
    std::vector<KeyCode> m_spare;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<SyntheticTyper> makeX11SyntheticTyper(const QString& display, QString* error)
{
    X11EventLoop::installErrorHandler();
    const QByteArray name = display.toLocal8Bit();
    Display* d = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!d) {
        if (error)
            *error = QStringLiteral("display X non raggiungibile");
        return nullptr;
    }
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
