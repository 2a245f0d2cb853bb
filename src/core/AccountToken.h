#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// The signed-in account's bearer token, for the subsystems below the account that send it (the syncs, the
// statistics push). None: nobody is signed in.
class AccountToken {
public:
    virtual ~AccountToken() = default;
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
};

// No account given: nobody counts as signed in (logged at each read).
class NullAccountToken final : public AccountToken, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() const override;
};
