#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// What the usage report reads of the rest of the program, from the pinger's queue: the signed-in account's token and
// scope, and the dictation language the report names.
class UsageContext {
public:
    virtual ~UsageContext() = default;
    // None while nobody is signed in: the report waits.
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    // The scope whose counters the dictations go to and the report is sent for.
    [[nodiscard]] virtual QString scope() const = 0;
    [[nodiscard]] virtual QString locale() const = 0;
};

// Nobody signed in: the counts stay under "anon" and no report is sent. Says so at its first question.
class NullUsageContext final : public UsageContext, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString scope() const override;
    [[nodiscard]] QString locale() const override;

private:
    void say() const;
    mutable bool m_said = false;
};
