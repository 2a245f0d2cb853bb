#pragma once

#include "mainwindow/home/HomeReadings.h"

#include <memory>

class LifetimeStatsStore;
class LifetimeSyncer;
class UserDefaults;

// The home page's readings as the program has them: the counters of the history the start built, the signed-in
// account's remote counters' file and its learning context, that account read in the store given.
class ProgramHomeReadings final : public HomeReadings {
public:
    ProgramHomeReadings(
        UserDefaults& defaults, std::shared_ptr<LifetimeStatsStore> stats, std::shared_ptr<LifetimeSyncer> syncer);

    [[nodiscard]] std::optional<LifetimeStats> localStats() const override;
    [[nodiscard]] QString remoteCacheFile() const override;
    [[nodiscard]] std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const override;
    void onFiguresChanged(QObject* context, const std::function<void()>& then) override;
    // The counters read, for the production-wiring check.
    [[nodiscard]] const std::shared_ptr<LifetimeStatsStore>& stats() const { return m_stats; }

private:
    UserDefaults& m_defaults;
    std::shared_ptr<LifetimeStatsStore> m_stats;
    std::shared_ptr<LifetimeSyncer> m_syncer;
};
