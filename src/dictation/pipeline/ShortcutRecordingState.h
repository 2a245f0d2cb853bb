#pragma once

#include "core/SlotInventory.h"

// Whether a shortcut recorder records now: the keys pressed are then the new shortcut, not commands, so neither the
// dictation shortcut nor the bare Option starts a dictation.
class ShortcutRecordingState {
public:
    virtual ~ShortcutRecordingState() = default;
    [[nodiscard]] virtual bool recording() const = 0;
};

// No recorder known: nothing is being recorded, every press is a command.
class NullShortcutRecordingState final : public ShortcutRecordingState, public NullRole {
public:
    [[nodiscard]] bool recording() const override { return false; }
};
