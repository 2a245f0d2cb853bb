#pragma once

#include "core/SlotInventory.h"

#include <QString>
#include <QStringList>

#include <optional>

// The signed-in account as the dictionary section reads it. Main thread only.
class DictionaryAccount {
public:
    virtual ~DictionaryAccount() = default;
    // The token the team requests send; none when nobody is signed in.
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    // The terms learned from the account's dictations.
    [[nodiscard]] virtual QStringList automaticTerms() const = 0;
};

// No account: nobody is signed in and nothing was learned.
class NullDictionaryAccount final : public DictionaryAccount, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QStringList automaticTerms() const override;
};
