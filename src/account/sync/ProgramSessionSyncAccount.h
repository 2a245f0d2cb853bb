#pragma once

#include "account/sync/SessionSyncAccount.h"
#include "core/AccountToken.h"

#include <memory>

class UserDefaults;

// The program's account for the session uploader: the account's token, the sharing switches and consent in the
// settings store, the signed-in account's scope.
class ProgramSessionSyncAccount final : public SessionSyncAccount {
public:
    ProgramSessionSyncAccount(std::shared_ptr<const AccountToken> token, const UserDefaults& defaults);
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] bool uploadAllowed() const override;
    [[nodiscard]] QString scope() const override;
    [[nodiscard]] const std::shared_ptr<const AccountToken>& accountToken() const { return m_token; }

private:
    std::shared_ptr<const AccountToken> m_token;
    const UserDefaults& m_defaults;
};
