#pragma once

#include "account/AccountAudiosSync.h"

class AudiosSyncer;

// The program's audios syncer as the account sees it around a sign-out or a switch of identity.
class SyncerAccountAudiosSync final : public AccountAudiosSync {
public:
    explicit SyncerAccountAudiosSync(std::shared_ptr<AudiosSyncer> syncer);
    void beginIdentitySwitch() override;
    void pushPendingChanges(double limitSeconds) override;
    [[nodiscard]] const std::shared_ptr<AudiosSyncer>& syncer() const { return m_syncer; }

private:
    std::shared_ptr<AudiosSyncer> m_syncer;
};
