#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// What the session uploader asks of the account, from its own queue: the token, whether sharing is allowed
// now, and the scope of the signed-in account (a change ends a flush).
class SessionSyncAccount {
public:
    virtual ~SessionSyncAccount() = default;
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    [[nodiscard]] virtual bool uploadAllowed() const = 0;
    [[nodiscard]] virtual QString scope() const = 0;
};

// No account: no token, no upload allowed, no scope.
class NullSessionSyncAccount final : public SessionSyncAccount, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() const override { return std::nullopt; }
    [[nodiscard]] bool uploadAllowed() const override { return false; }
    [[nodiscard]] QString scope() const override { return {}; }
};
