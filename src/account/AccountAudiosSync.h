#pragma once

#include <memory>

// The audios' sync as the account sees it around a change of identity. The audios live above the account,
// so the shell installs their syncer here at start-up; before that there is nothing to sync.
class AccountAudiosSync {
public:
    virtual ~AccountAudiosSync() = default;
    // The uploader reads the same stored token: it stops using it before the account goes.
    virtual void beginIdentitySwitch() = 0;
    // Pushes pending changes within limitSeconds; blocking.
    virtual void pushPendingChanges(double limitSeconds) = 0;

    // The instance the program installed at start-up (none before).
    [[nodiscard]] static std::shared_ptr<AccountAudiosSync> shared();
    static void setShared(std::shared_ptr<AccountAudiosSync> sync);
};
