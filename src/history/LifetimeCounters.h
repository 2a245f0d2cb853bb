#pragma once

#include "core/SlotInventory.h"
#include "history/LifetimeStats.h"

#include <QString>

#include <optional>

// This device's lifetime counters and the identifier they are sent under. Read on the sync's queue.
class LifetimeCounters {
public:
    virtual ~LifetimeCounters() = default;
    [[nodiscard]] virtual QString deviceID() const = 0;
    // None when no counters can be read.
    [[nodiscard]] virtual std::optional<LifetimeStats> snapshot() const = 0;
};

// No counters: nothing is sent, and the log says why.
class NullLifetimeCounters final : public LifetimeCounters, public NullRole {
public:
    [[nodiscard]] QString deviceID() const override { return {}; }
    [[nodiscard]] std::optional<LifetimeStats> snapshot() const override;
};
