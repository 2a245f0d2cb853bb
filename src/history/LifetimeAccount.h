#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// The signed-in account as the lifetime sync needs it: its token, its scope (which names the cache folder) and its
// e-mail. Read on the sync's queue.
class LifetimeAccount {
public:
    virtual ~LifetimeAccount() = default;
    // None while nobody is signed in.
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    [[nodiscard]] virtual QString scope() const = 0;
    [[nodiscard]] virtual QString email() const = 0;
};

// Nobody signed in: nothing is sent, and the log says why.
class NullLifetimeAccount final : public LifetimeAccount, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString scope() const override { return QStringLiteral("anon"); }
    [[nodiscard]] QString email() const override { return {}; }
};
