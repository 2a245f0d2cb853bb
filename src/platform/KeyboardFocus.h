#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

// Who holds the keyboard focus, as the desktop tells it: what a typer that cannot see where its keys go (a
// compositor's virtual keyboard, the desktop's portal) asks before each key. Asked from the typing thread.
class KeyboardFocus {
public:
    struct Holder {
        enum class Kind {
            nobody, // no window: the keys would reach no application
            thisProgram, // a window of this program
            application, // another application's window
        };
        Kind kind = Kind::nobody;
        quint64 window = 0; // the desktop's id of the window; 0 when it does not say which
        bool operator==(const Holder&) const = default;
    };

    virtual ~KeyboardFocus() = default;
    // None when the desktop cannot say now (it did not answer in time).
    [[nodiscard]] virtual std::optional<Holder> holder() = 0;

    // Never able to say: for a keyboard driven on its own, outside a desktop session (a benchmark's).
    static std::shared_ptr<KeyboardFocus> makeNull();
};
