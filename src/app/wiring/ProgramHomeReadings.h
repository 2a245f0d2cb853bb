#pragma once

#include "mainwindow/home/HomeReadings.h"

#include <memory>

class LifetimeStatsStore;

// The home page's readings as the program has them: the counters of the history the start built, the signed-in
// account's remote counters' file and its learning context.
class ProgramHomeReadings final : public HomeReadings {
public:
    explicit ProgramHomeReadings(std::shared_ptr<LifetimeStatsStore> stats);

    [[nodiscard]] std::optional<LifetimeStats> localStats() const override;
    [[nodiscard]] QString remoteCacheFile() const override;
    [[nodiscard]] std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const override;
    // The counters read, for the production-wiring check.
    [[nodiscard]] const std::shared_ptr<LifetimeStatsStore>& stats() const { return m_stats; }

private:
    std::shared_ptr<LifetimeStatsStore> m_stats;
};
