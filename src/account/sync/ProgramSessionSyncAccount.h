#pragma once

#include "account/sync/SessionSyncAccount.h"

// The program's account for the session uploader: the account's token, the sharing switches and consent, the
// signed-in account's scope.
class ProgramSessionSyncAccount final : public SessionSyncAccount {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] bool uploadAllowed() const override;
    [[nodiscard]] QString scope() const override;
};
