#pragma once

#include "core/SlotInventory.h"

// The program's dictation keys as the hotkey and sound self-tests feed them: the bare Option path and the
// shortcut's own handlers. The shell's wiring fills it from its capture control.
class SelfTestKeys {
public:
    virtual ~SelfTestKeys() = default;
    virtual void sendBarePress() = 0; // honours holdOptionToDictate, as the real bare-Option path does
    virtual void sendBareRelease() = 0;
    virtual void bareOptionPressed() = 0; // unconditional
    virtual void hotkeyPressed() = 0; // the shortcut's key-down handler
    virtual void hotkeyReleased() = 0; // the shortcut's key-up handler
    virtual void sendHotkeyUpThenBareRelease() = 0;
    virtual void sendOtherKey() = 0;
    // The next paused press shows its notice again.
    virtual void forgetPauseNotice() = 0;
};

// No keys to feed: each step only says in the log that nothing was pressed.
class NullSelfTestKeys final : public SelfTestKeys, public NullRole {
public:
    void sendBarePress() override;
    void sendBareRelease() override;
    void bareOptionPressed() override;
    void hotkeyPressed() override;
    void hotkeyReleased() override;
    void sendHotkeyUpThenBareRelease() override;
    void sendOtherKey() override;
    void forgetPauseNotice() override;
};
