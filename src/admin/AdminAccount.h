#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// The account the admin pages ask the endpoints as. Main thread.
class AdminAccount {
public:
    virtual ~AdminAccount() = default;
    // None (or empty) while nobody is signed in.
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
};

// No account: nobody is signed in, and the log says why.
class NullAdminAccount final : public AdminAccount, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() const override;
};
