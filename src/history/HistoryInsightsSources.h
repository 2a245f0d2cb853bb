/*
 * Adapts the history store, the lifetime counters and the syncer to the interface the insights
 * read through. It shares ownership of all three, so a load still queued on a worker keeps them
 * alive after its caller has let go.
 */
#pragma once

#include "history/InsightsSources.h"

#include <memory>

class LifetimeStatsStore;
class LifetimeSyncer;
class TranscriptionHistoryStore;

// The program's: its history, its lifetime counters, and the cache file of the account signed in now.
class HistoryInsightsSources final : public InsightsSources {
public:
    HistoryInsightsSources(std::shared_ptr<TranscriptionHistoryStore> history,
        std::shared_ptr<LifetimeStatsStore> stats, std::shared_ptr<LifetimeSyncer> syncer);
    [[nodiscard]] std::vector<TranscriptionRecord> records() override;
    [[nodiscard]] LifetimeStats localStats() override;
    [[nodiscard]] QString remoteCacheFile() override;
    void onFiguresChanged(QObject* context, const std::function<void()>& then) override;
    [[nodiscard]] const std::shared_ptr<TranscriptionHistoryStore>& history() const { return m_history; }
    [[nodiscard]] const std::shared_ptr<LifetimeStatsStore>& stats() const { return m_stats; }

private:
    std::shared_ptr<TranscriptionHistoryStore> m_history;
    std::shared_ptr<LifetimeStatsStore> m_stats;
    // Needed only to subscribe to changes; the cache path comes from a static function of its
    // class.
    std::shared_ptr<LifetimeSyncer> m_syncer;
};
