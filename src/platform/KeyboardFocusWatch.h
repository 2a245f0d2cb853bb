#pragma once

#include "platform/KeyboardFocus.h"
#include "platform/SyntheticTyper.h"

#include <optional>

// Follows the keyboard focus through one typing, for the typers that cannot see where their keys go: the keys go
// only to an application's window (this program's own only when the user dictated into it), and only to the window
// that had the focus at the first key.
class KeyboardFocusWatch final {
public:
    KeyboardFocusWatch(KeyboardFocus& focus, bool ownWindowsChosen);

    // Asked before each grapheme, or after its keys went out. False, with the result's stop and error set, when its
    // keys would reach (or reached) no window, a window of this program the user did not dictate into, or another
    // window than the first grapheme's. A reading the desktop does not give in time stops nothing: the typing goes on
    // as it would without one.
    [[nodiscard]] bool allowsNext(SyntheticTyper::Result& result);
    // Sets the result's stop and error for keys whose window lost the focus to another one during the typing.
    static void stopAtMove(SyntheticTyper::Result& result);

private:
    KeyboardFocus& m_focus;
    bool m_ownWindowsChosen;
    std::optional<KeyboardFocus::Holder> m_first; // the holder of the first key
};
