#pragma once

#include "core/SlotInventory.h"
#include "history/LifetimeStats.h"
#include "textproc/LearnedCorrections.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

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
    // Runs then on context's thread each time the counters or the remote counters change, until context goes.
    virtual void onFiguresChanged(QObject* context, const std::function<void()>& then) = 0;
};

// Nothing to read: the figures come from the history alone, and a correction learns with no word test (said once).
class NullHomeReadings final : public HomeReadings, public NullRole {
public:
    [[nodiscard]] std::optional<LifetimeStats> localStats() const override;
    [[nodiscard]] QString remoteCacheFile() const override { return {}; }
    [[nodiscard]] std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const override;
    // Nothing is read, so nothing changes.
    void onFiguresChanged(QObject*, const std::function<void()>&) override { }

private:
    void say() const;

    mutable bool m_said = false;
};
