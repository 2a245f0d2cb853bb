#include "platform/SyntheticTyper.h"

#include "platform/KeyTable.h"
#include "platform/KeyboardFocusWatch.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/SyntheticInput.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/ToplevelActivation.h"
#include "platform/linux/WaylandSupport.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QList>
#include <QStringList>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;

struct XkbContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct XkbKeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
using XkbContextPtr = std::unique_ptr<xkb_context, XkbContextDeleter>;
using XkbKeymapPtr = std::unique_ptr<xkb_keymap, XkbKeymapDeleter>;

// Keys every map the typer writes carries, before the characters: the first keycode is 9 (evdev 1).
constexpr xkb_keysym_t kFixedKeys[] = { XKB_KEY_Return, XKB_KEY_Tab, XKB_KEY_Shift_L, XKB_KEY_Control_L,
    XKB_KEY_Alt_L, XKB_KEY_Super_L };
constexpr xkb_keycode_t kFirstKeycode = 9;
// XWayland clients read the same map and know keycodes up to 255 only.
constexpr size_t kCharacterKeys = 255 - kFirstKeycode + 1 - std::size(kFixedKeys);

constexpr auto kKeymapSettle = 50ms;

const QString kConnectionLost = QStringLiteral("connessione al compositore Wayland persa durante la scrittura");

// The keysym of one code point: xkbcommon's own table, so that a client turns it back into the same character.
xkb_keysym_t keysymOf(char32_t cp)
{
    return xkb_utf32_to_keysym(cp);
}

bool isSpecial(const QString& g)
{
    return g == QStringLiteral("\n") || g == QStringLiteral("\r") || g == QStringLiteral("\r\n")
        || g == QStringLiteral("\t");
}

// One batch from the grapheme at first: the graphemes whose characters fit on one map together, their keysyms in
// batch. Answers the end of the batch (first itself when one grapheme alone does not fit).
qsizetype batchFrom(const QStringList& graphemes, qsizetype first, std::vector<xkb_keysym_t>& batch)
{
    qsizetype end = first;
    for (; end < graphemes.size(); ++end) {
        std::vector<xkb_keysym_t> needed;
        if (!isSpecial(graphemes[end]))
            for (const char32_t cp : graphemes[end].toUcs4()) {
                const xkb_keysym_t sym = keysymOf(cp);
                if (sym != XKB_KEY_NoSymbol && std::find(batch.begin(), batch.end(), sym) == batch.end()
                    && std::find(needed.begin(), needed.end(), sym) == needed.end())
                    needed.push_back(sym);
            }
        if (batch.size() + needed.size() > kCharacterKeys)
            break;
        batch.insert(batch.end(), needed.begin(), needed.end());
    }
    return end;
}

// Types through the compositor's virtual-keyboard protocol. There is no shared keyboard map to borrow
// keys from: the typer writes its own map, with a key for each character of the text it types (a batch
// at a time when there are more than fit), and sends the compositor a new map only when the next
// characters are not on the current one. The compositor hands the map to the focused client ahead of the
// keys that use it, on the same connection, so no client reads a key with a map it does not have yet.
// After each grapheme a round trip confirms the compositor took its keys: a grapheme counts as sent
// only then. A client cannot see the keys the user holds on Wayland, but this keyboard's modifiers are
// its own (the compositor sends the focused client the state of the keyboard the key came from), so a
// held Shift or Alt does not change the typed characters.
class WaylandVirtualKeyboardTyper final : public SyntheticTyper {
public:
    WaylandVirtualKeyboardTyper(WaylandConnection connection, wl_seat* seat, zwp_virtual_keyboard_manager_v1* manager,
        std::shared_ptr<KeyboardFocus> focus)
        : m_connection(std::move(connection))
        , m_seat(seat)
        , m_manager(manager)
        , m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
        , m_focus(focus ? std::move(focus) : KeyboardFocus::makeNull())
    {
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_manager, m_seat);
        // A compositor that refuses untrusted clients ends the connection here.
        m_connection.sync();
    }

    ~WaylandVirtualKeyboardTyper() override
    {
        if (m_keyboard)
            zwp_virtual_keyboard_v1_destroy(m_keyboard);
        zwp_virtual_keyboard_manager_v1_destroy(m_manager);
        wl_seat_destroy(m_seat);
        m_connection.flush();
    }

    bool isAvailable() const override { return m_connection.isAlive(); }
    QString unavailableReason() const override
    {
        return m_connection.isAlive() ? QString() : QStringLiteral("connessione al compositore Wayland persa");
    }

    Result typeText(const QString& text, const Options& options) override
    {
        std::lock_guard lock(m_mutex);
        Result result;
        const QStringList graphemes = Text::graphemes(text);
        result.graphemesTotal = graphemes.size();
        if (!m_connection.isAlive()) {
            result.error = unavailableReason();
            return result;
        }
        SyntheticInput::PostingScope posting;
        // The compositor hands the keys to whichever surface has the focus when they arrive. Where it lists its
        // windows on this connection, a move of the focus is read in order with the keys: the desktop is asked who
        // holds the focus once, before the first key, and each grapheme counts only when no move came before it.
        // Elsewhere the desktop is asked before each grapheme.
        KeyboardFocusWatch watch(*m_focus, options.ownWindowsChosen);
        const auto activation = ToplevelActivation::follow(m_connection);
        const auto changesAtStart = activation ? activation->changesAtRoundTrip() : std::optional<quint64>(0);
        if (!changesAtStart) {
            result.error = kConnectionLost;
            return result;
        }
        // Whether the focus moved, by what the compositor has said so far (none: the connection failed); on a
        // move, the outcome says where it went.
        const auto moved = [&](const std::optional<quint64>& changes) -> std::optional<bool> {
            if (!changes) {
                result.error = kConnectionLost;
                return std::nullopt;
            }
            if (*changes == *changesAtStart)
                return false;
            if (watch.allowsNext(result))
                KeyboardFocusWatch::stopAtMove(result);
            return true;
        };
        qsizetype next = 0;
        while (next < graphemes.size()) {
            std::vector<xkb_keysym_t> batch;
            const qsizetype end = batchFrom(graphemes, next, batch);
            if (end == next) {
                result.error = QStringLiteral("carattere troppo complesso per la tastiera virtuale");
                break;
            }
            if (!holdsAll(batch)) {
                if (!writeKeymap(batch)) {
                    result.error = m_connection.isAlive()
                        ? QStringLiteral("la tastiera virtuale non accetta la mappa dei tasti")
                        : kConnectionLost;
                    break;
                }
                // The focused client compiles the new map before it reads the keys behind it; keys sent
                // meanwhile pile up in its connection, and a compositor drops a client whose buffer fills.
                std::this_thread::sleep_for(kKeymapSettle);
            }
            for (; next < end; ++next) {
                if ((!activation || next == 0) && !watch.allowsNext(result))
                    break;
                // A move already told stops the typing before its keys go out.
                if (activation && moved(activation->changesNow()) != false)
                    break;
                if (!sendGrapheme(graphemes[next], options)) {
                    result.error = kConnectionLost;
                    break;
                }
                // A move told before the answer came before these keys: they reached the window that took the
                // focus, and the grapheme is not counted.
                if (moved(activation ? activation->changesAtRoundTrip()
                                     : (m_connection.sync() ? changesAtStart : std::nullopt))
                    != false)
                    break;
                result.graphemesSent = next + 1;
                if (options.pause.count() > 0)
                    std::this_thread::sleep_for(options.pause);
            }
            if (!result.error.isEmpty())
                break;
        }
        return result;
    }

    bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) override
    {
        std::lock_guard lock(m_mutex);
        const auto keysym = KeyTable::keysymForMacKeyCode(macKeyCode);
        if (!keysym || !m_connection.isAlive())
            return false;
        // A key stroke to nobody reaches no application: not posted.
        if (const auto holder = m_focus->holder(); holder && holder->kind == KeyboardFocus::Holder::Kind::nobody)
            return false;
        if (!holdsAll({ xkb_keysym_t(*keysym) }) && !writeKeymap({ xkb_keysym_t(*keysym) }))
            return false;
        SyntheticInput::PostingScope posting;
        const std::vector<quint32> mods = KeyTable::modifierKeysymsForCarbon(carbonModifiers);
        for (const xkb_keysym_t m : mods)
            key(m, true);
        key(xkb_keysym_t(*keysym), true);
        key(xkb_keysym_t(*keysym), false);
        for (auto it = mods.rbegin(); it != mods.rend(); ++it)
            key(*it, false);
        return m_connection.sync();
    }

private:
    bool holdsAll(const std::vector<xkb_keysym_t>& syms) const
    {
        return m_keymapSent && std::all_of(syms.begin(), syms.end(), [this](xkb_keysym_t s) {
            return std::find(m_keys.begin(), m_keys.end(), s) != m_keys.end();
        });
    }

    // The map text: one single-level key per keysym, the modifiers on their usual real modifiers.
    static QByteArray keymapText(const std::vector<xkb_keysym_t>& keys)
    {
        QByteArray codes, symbols;
        for (size_t i = 0; i < keys.size(); ++i) {
            const xkb_keycode_t code = kFirstKeycode + xkb_keycode_t(i);
            char name[64];
            if (xkb_keysym_get_name(keys[i], name, sizeof name) < 0)
                std::strcpy(name, "NoSymbol");
            codes += "    <K" + QByteArray::number(code) + "> = " + QByteArray::number(code) + ";\n";
            symbols += "    key <K" + QByteArray::number(code) + "> { [ " + name + " ] };\n";
        }
        const auto modifier = [&](const char* real, xkb_keysym_t sym) {
            const auto at = std::find(keys.begin(), keys.end(), sym) - keys.begin();
            symbols += QByteArray("    modifier_map ") + real + " { <K" + QByteArray::number(kFirstKeycode + int(at))
                + "> };\n";
        };
        modifier("Shift", XKB_KEY_Shift_L);
        modifier("Control", XKB_KEY_Control_L);
        modifier("Mod1", XKB_KEY_Alt_L);
        modifier("Mod4", XKB_KEY_Super_L);
        return "xkb_keymap {\n  xkb_keycodes \"quenvale\" {\n    minimum = 8;\n    maximum = 255;\n" + codes
            + "  };\n  xkb_types \"quenvale\" { include \"complete\" };\n"
              "  xkb_compatibility \"quenvale\" { include \"complete\" };\n  xkb_symbols \"quenvale\" {\n"
            + symbols + "  };\n};\n";
    }

    // Sends a map with the fixed keys and the batch's characters; false when it cannot be made or sent.
    bool writeKeymap(const std::vector<xkb_keysym_t>& batch)
    {
        std::vector<xkb_keysym_t> keys(std::begin(kFixedKeys), std::end(kFixedKeys));
        for (const xkb_keysym_t s : batch)
            if (std::find(keys.begin(), keys.end(), s) == keys.end())
                keys.push_back(s);
        const QByteArray text = keymapText(keys);
        // Compiled here first: the compositor gets the map whole (no includes left to resolve on its side)
        // and a map it would refuse is caught before any key depends on it.
        const XkbKeymapPtr keymap(
            m_context ? xkb_keymap_new_from_string(m_context.get(), text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                            XKB_KEYMAP_COMPILE_NO_FLAGS)
                      : nullptr);
        if (!keymap) {
            qv::log(QStringLiteral("scrittura Wayland: mappa dei tasti non compilata"));
            return false;
        }
        std::unique_ptr<char, decltype(&std::free)> whole(
            xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
        if (!whole)
            return false;
        const size_t size = std::strlen(whole.get()) + 1;
        const int fd = memfd_create("quenvale-keymap", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, whole.get(), size) == ssize_t(size);
        if (written) {
            zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
            m_keys = std::move(keys);
            m_keymapSent = true;
        }
        ::close(fd); // the request carries a duplicate
        return written && m_connection.sync();
    }

    void key(xkb_keysym_t sym, bool down)
    {
        const auto at = std::find(m_keys.begin(), m_keys.end(), sym) - m_keys.begin();
        // Protocol keys are evdev codes: eight below the map's keycodes.
        zwp_virtual_keyboard_v1_key(m_keyboard, now(), uint32_t(kFirstKeycode + at - 8),
            down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    void press(xkb_keysym_t sym, bool withShift)
    {
        if (withShift)
            key(XKB_KEY_Shift_L, true);
        key(sym, true);
        key(sym, false);
        if (withShift)
            key(XKB_KEY_Shift_L, false);
    }

    // Queues the grapheme's keys; false when one of its characters is not on the map.
    bool sendGrapheme(const QString& g, const Options& options)
    {
        if (isSpecial(g)) {
            const bool tab = g == QStringLiteral("\t");
            press(tab ? XKB_KEY_Tab : XKB_KEY_Return, !tab && options.newlineAsShiftReturn);
            return true;
        }
        for (const char32_t cp : g.toUcs4()) {
            const xkb_keysym_t sym = keysymOf(cp);
            if (sym == XKB_KEY_NoSymbol || std::find(m_keys.begin(), m_keys.end(), sym) == m_keys.end())
                return false;
            press(sym, false);
        }
        return true;
    }

    static uint32_t now()
    {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }

    std::mutex m_mutex;
    WaylandConnection m_connection;
    wl_seat* m_seat;
    zwp_virtual_keyboard_manager_v1* m_manager;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    XkbContextPtr m_context;
    std::vector<xkb_keysym_t> m_keys; // by keycode, from kFirstKeycode
    bool m_keymapSent = false;
    std::shared_ptr<KeyboardFocus> m_focus;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<SyntheticTyper> makeWaylandVirtualKeyboardTyper(
    const QString& display, std::shared_ptr<KeyboardFocus> focus, QString* error)
{
    auto connection = WaylandConnection::connect(display, error);
    if (!connection)
        return nullptr;
    auto* seat = static_cast<wl_seat*>(connection->bind("wl_seat", &wl_seat_interface, 1));
    auto* manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        connection->bind("zwp_virtual_keyboard_manager_v1", &zwp_virtual_keyboard_manager_v1_interface, 1));
    if (!seat || !manager) {
        if (error)
            *error = seat ? QStringLiteral("il compositore non offre la tastiera virtuale (zwp_virtual_keyboard_manager_v1)")
                          : QStringLiteral("il compositore non offre una postazione (wl_seat)");
        if (seat)
            wl_seat_destroy(seat);
        if (manager)
            zwp_virtual_keyboard_manager_v1_destroy(manager);
        return nullptr;
    }
    auto typer = std::make_shared<WaylandVirtualKeyboardTyper>(std::move(*connection), seat, manager, std::move(focus));
    if (!typer->isAvailable()) {
        if (error)
            *error = QStringLiteral("il compositore ha rifiutato la tastiera virtuale");
        return nullptr;
    }
    return typer;
}

} // namespace LinuxFacilities
