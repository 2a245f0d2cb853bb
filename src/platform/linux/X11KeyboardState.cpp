/*
 * Finds out which keys are down and switches the keyboard's locked group and modifiers for typing.
 * grabServerWithNoKeyDown() looks at the keys under a server grab and, when one is down, lets go
 * and waits through waitWhileKeysHeld() before trying again; on success the grab stays until
 * ungrabServer(). The locks noted there or by readUserLocks() are the baseline lockTo() compares
 * with, so noting has to come before locking.
 */
#include "platform/linux/X11KeyboardState.h"

#include "platform/Log.h"
#include "platform/linux/X11KeyboardGlance.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;

namespace {
// Shift and Mod5 choose the level of a wide spare key; Lock is cleared so it changes no case.
constexpr unsigned kLockedByTyping = ShiftMask | LockMask | Mod5Mask;

// Each byte holds the bits of eight keycodes, so one nonzero byte means a key is down.
bool anyDown(const std::array<char, 32>& keys)
{
    return std::any_of(keys.begin(), keys.end(), [](char c) { return c != 0; });
}
} // namespace

X11KeyboardState::X11KeyboardState(Display* display, const std::atomic<bool>& lost)
    : m_display(display)
    , m_lost(lost)
{
}

std::optional<std::array<char, 32>> X11KeyboardState::keysDown()
{
    if (m_lost)
        return std::nullopt;
    std::array<char, 32> keys {};
    XQueryKeymap(m_display, keys.data());
    // The loss may show only during the query; the zeroed array would then pass for a keyboard
    // with no key down.
    if (m_lost)
        return std::nullopt;
    return keys;
}

QString X11KeyboardState::grabServerWithNoKeyDown(std::chrono::milliseconds timeout, bool wide, unsigned long& focus)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        XGrabServer(m_display);
        const auto glance = m_lost ? std::nullopt : X11KeyboardGlance::take(m_display, wide);
        if (!glance || m_lost)
            return QStringLiteral("connessione X persa durante la scrittura");
        if (!anyDown(glance->keysDown)) {
            focus = glance->focus;
            const auto locks = glance->locks;
            noteUserLocks(locks ? std::optional(Locks { locks->group, locks->mods }) : std::nullopt, wide);
            return {};
        }
        // Other clients' requests stall under a grab, so it is not held through the wait. A key
        // pressed after the wait is caught by the next look.
        ungrabServer();
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (QString failure = waitWhileKeysHeld(std::max(left, 0ms)); !failure.isEmpty())
            return failure;
    }
}

void X11KeyboardState::ungrabServer()
{
    if (m_lost)
        return;
    XUngrabServer(m_display);
    XFlush(m_display); // now: the typing may sleep next
}

QString X11KeyboardState::waitWhileKeysHeld(std::chrono::milliseconds timeout)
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
        // Tested after the look at the keys, so even a zero timeout succeeds when none is down.
        if (std::chrono::steady_clock::now() > deadline)
            return QStringLiteral("un tasto resta premuto: scrittura interrotta");
        std::this_thread::sleep_for(5ms);
    }
}

void X11KeyboardState::readUserLocks(bool wide)
{
    XkbStateRec state {};
    if (wide && !m_lost && XkbGetState(m_display, XkbUseCoreKbd, &state) == Success)
        noteUserLocks(Locks { state.locked_group, state.locked_mods }, wide);
    else
        noteUserLocks(std::nullopt, wide);
}

// Locks the server could not tell leave the last ones noted.
void X11KeyboardState::noteUserLocks(std::optional<Locks> read, bool wide)
{
    // Other locks are dropped: Lock with Mod2, 0x12, masked by 0x83 leaves 0x02.
    if (wide && read)
        m_userLocks = { read->group, read->mods & kLockedByTyping };
    m_locks = m_userLocks;
}

void X11KeyboardState::lockTo(Locks locks, bool wide)
{
    if (!wide || m_lost || locks == m_locks)
        return;
    if (locks.group != m_locks.group)
        XkbLockGroup(m_display, XkbUseCoreKbd, unsigned(locks.group));
    // The mask limits the change to these three modifiers: those missing from locks.mods are
    // unlocked, while a locked Mod2 stays as it was.
    if (locks.mods != m_locks.mods)
        XkbLockModifiers(m_display, XkbUseCoreKbd, kLockedByTyping, locks.mods);
    m_locks = locks;
}
