#pragma once

#include "admin/AdminAccount.h"

// The account signed in on this computer: its stored token.
class SignedInAdminAccount final : public AdminAccount {
public:
    [[nodiscard]] std::optional<QString> token() const override;
};
