#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>

typedef struct _XDisplay Display;

// The keyboard's state around a burst of synthetic keys: keys the user holds down (which would mix into the typed
// text), the server grab that keeps other clients out of a burst, and the locked group and modifiers a key is
// read with.
class X11KeyboardState final {
public:
    // The locked group and modifiers a key is read with. The keys of the keyboard's first group go out with none
    // of them: a Caps Lock or a second layout the user left on would change the text.
    struct Locks {
        int group = 0;
        unsigned mods = 0;
        bool operator==(const Locks&) const = default;
    };

    X11KeyboardState(Display* display, const std::atomic<bool>& lost);

    // Waits while any key is down; the failure's text when one stays down past the timeout or the
    // display went away, else empty.
    [[nodiscard]] QString waitWhileKeysHeld(std::chrono::milliseconds timeout);
    // Returns with the server grabbed and no key down, so that no other client's key (a remote-control tool, a test's
    // xdotool) can come between the check and the burst's events; the failure's text when a key stays down past the
    // timeout. `focus` gets the input focus and the user's locks are noted (as readUserLocks does) from the same
    // answer of the server as the keys.
    [[nodiscard]] QString grabServerWithNoKeyDown(std::chrono::milliseconds timeout, bool wide, unsigned long& focus);
    void ungrabServer();

    // Notes the user's locks, to be given back after the keys; with the narrow keys (`wide` false) nothing is locked.
    void readUserLocks(bool wide);
    // Locks the group and modifiers of the next key (keyboard state: no client re-reads the map for it).
    void lockTo(Locks locks, bool wide);
    [[nodiscard]] const Locks& userLocks() const { return m_userLocks; }

private:
    // The keys down now, by keycode; empty when the display cannot be reached.
    std::optional<std::array<char, 32>> keysDown();
    void noteUserLocks(std::optional<Locks> read, bool wide);

    Display* m_display;
    const std::atomic<bool>& m_lost;
    Locks m_userLocks; // the locks the user had when the current keys began
    Locks m_locks; // the locks as the typer last set them
};
