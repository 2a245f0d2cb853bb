#pragma once

#include "platform/Facility.h"

#include <QString>

#include <functional>
#include <memory>

// A system-wide filter of a few key-downs (Return, keypad Enter, Up, Down) while it is installed:
// each is offered to a handler on the main thread, swallowed when the handler used it and
// otherwise passed on to the focused application unchanged. Keys the program itself is typing
// (the synthetic-input mark) are never offered. Keys are given as macOS virtual key
// codes (36, 76, 125, 126) with the modifier flags of the event (Control 0x40000, Option 0x80000,
// Command 0x100000, Shift 0x20000).
class KeyTap {
public:
    using Handler = std::function<bool(quint16 macKeyCode, quint64 modifierFlags)>;

    virtual ~KeyTap() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // False when the filter cannot be made (no display, the keys are grabbed by someone else).
    virtual bool install(Handler handler) = 0;
    virtual void remove() = 0;
    [[nodiscard]] virtual bool isInstalled() const = 0;

    static std::shared_ptr<KeyTap> makeNull();
};

using KeyTaps = Facility<KeyTap>;
