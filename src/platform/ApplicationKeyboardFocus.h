#pragma once

#include "platform/KeyboardFocus.h"

#include <atomic>
#include <memory>

// The keyboard focus as the windowing system tells this program: whether one of its windows holds it. It cannot tell
// another application's window from none, nor one of those windows from the next: where the desktop says more (sway's
// IPC), its own reading is used instead. Made on the main thread, which keeps it up to date; read from any.
class ApplicationKeyboardFocus final : public KeyboardFocus {
public:
    ApplicationKeyboardFocus();
    std::optional<Holder> holder() override;

private:
    std::shared_ptr<std::atomic<bool>> m_ownWindowFocused; // shared with the application's signal
    bool m_following = false; // false without a GUI application: nothing to say
};
