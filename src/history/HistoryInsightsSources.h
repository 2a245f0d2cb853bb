#pragma once

#include "history/InsightsSources.h"

#include <memory>

class LifetimeStatsStore;
class TranscriptionHistoryStore;

// The program's: its history, its lifetime counters, and the cache file of the account signed in now.
class HistoryInsightsSources final : public InsightsSources {
public:
    HistoryInsightsSources(
        std::shared_ptr<TranscriptionHistoryStore> history, std::shared_ptr<LifetimeStatsStore> stats);
    [[nodiscard]] std::vector<TranscriptionRecord> records() override;
    [[nodiscard]] LifetimeStats localStats() override;
    [[nodiscard]] QString remoteCacheFile() override;
    [[nodiscard]] const std::shared_ptr<TranscriptionHistoryStore>& history() const { return m_history; }
    [[nodiscard]] const std::shared_ptr<LifetimeStatsStore>& stats() const { return m_stats; }

private:
    std::shared_ptr<TranscriptionHistoryStore> m_history;
    std::shared_ptr<LifetimeStatsStore> m_stats;
};
