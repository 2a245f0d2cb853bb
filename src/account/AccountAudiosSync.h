#pragma once

#include "core/SlotInventory.h"

#include <memory>

// The audios' sync as the account sees it around a change of identity. The audios live above the account, so the
// program's start hands their syncer in through this role.
class AccountAudiosSync {
public:
    virtual ~AccountAudiosSync() = default;
    // The uploader reads the same stored token: it stops using it before the account goes.
    virtual void beginIdentitySwitch() = 0;
    // Pushes pending changes within limitSeconds; blocking.
    virtual void pushPendingChanges(double limitSeconds) = 0;
};

// No audios sync: nothing to stop or push, and the log says so.
class NullAccountAudiosSync final : public AccountAudiosSync, public NullRole {
public:
    void beginIdentitySwitch() override;
    void pushPendingChanges(double limitSeconds) override;
};
