#pragma once

#include "core/SlotInventory.h"

// What other subsystems do when the signed-in account changes, after the per-account data moved to the new
// account's scope (handleAccountChange). The program's start builds the real steps and hands them to what runs the
// account change.
class AccountChangeSteps {
public:
    virtual ~AccountChangeSteps() = default;
    // The history's file, its warm-up and the pull of the other devices' statistics.
    virtual void refreshLifetimeStats() = 0;
    virtual void applySyncIdentity() = 0;
    // Run on the main thread 2 s after the change.
    virtual void showAudiosSyncIntro() = 0;
    virtual void refreshConnectorTerms() = 0;
    // The sync round and the upload pass, in the background.
    virtual void startMCPPasses() = 0;
};

// No subsystem follows the change: only the per-account data moves. Logs each step it skips.
class NullAccountChangeSteps final : public AccountChangeSteps, public NullRole {
public:
    void refreshLifetimeStats() override;
    void applySyncIdentity() override;
    void showAudiosSyncIntro() override;
    void refreshConnectorTerms() override;
    void startMCPPasses() override;

private:
    static void skipped(const char* step);
};
