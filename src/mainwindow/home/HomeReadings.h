#pragma once

#include "core/SlotInventory.h"
#include "history/LifetimeStats.h"
#include "textproc/LearnedCorrections.h"

#include <QString>

#include <optional>

// What the home page reads of this device and of the account: the lifetime counters, the account's remote
// counters' file and what learning from a correction needs. Main thread only.
class HomeReadings {
public:
    virtual ~HomeReadings() = default;
    // This device's counters, brought up to date; none when they cannot be read.
    [[nodiscard]] virtual std::optional<LifetimeStats> localStats() const = 0;
    // lifetime-remote.json of the account; empty when there is none.
    [[nodiscard]] virtual QString remoteCacheFile() const = 0;
    [[nodiscard]] virtual std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const = 0;
};

// Nothing to read: the figures come from the history alone, and a correction learns with no word test (said once).
class NullHomeReadings final : public HomeReadings, public NullRole {
public:
    [[nodiscard]] std::optional<LifetimeStats> localStats() const override;
    [[nodiscard]] QString remoteCacheFile() const override { return {}; }
    [[nodiscard]] std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const override;

private:
    void say() const;

    mutable bool m_said = false;
};
