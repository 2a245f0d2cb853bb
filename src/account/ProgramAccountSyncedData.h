#pragma once

#include "account/AccountSyncedData.h"

class AccountAudiosSync;
class SessionSyncUploader;

// The program's: the audios sync and the session sync's uploader the program's start built.
class ProgramAccountSyncedData final : public AccountSyncedData {
public:
    // audios: none gets the Null one (no audios sync to stop or push).
    ProgramAccountSyncedData(std::shared_ptr<SessionSyncUploader> uploader, std::shared_ptr<AccountAudiosSync> audios);
    void beginIdentitySwitch() override;
    // Signing out pushes what is pending (4 s at most) and runs no full sync pass: what arrives from
    // other devices would only be dropped with the account's data right after.
    void pushBeforeSignOut(std::function<void()> done) override;
    // The uploader reads the same stored token; the account is deleted only after it answered.
    void deleteServerData(const QString& token, std::function<void()> done) override;
    [[nodiscard]] const std::shared_ptr<SessionSyncUploader>& uploader() const { return m_uploader; }
    [[nodiscard]] const std::shared_ptr<AccountAudiosSync>& audios() const { return m_audios; }

private:
    std::shared_ptr<SessionSyncUploader> m_uploader;
    std::shared_ptr<AccountAudiosSync> m_audios;
};
