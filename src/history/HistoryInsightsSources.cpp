/*
 * Answers the insights' reads by forwarding each one to the history store, the lifetime counters
 * or the syncer's static path function. The account scope is looked up at every remoteCacheFile
 * call, so the path follows a change of account instead of being fixed at construction.
 */
#include "history/HistoryInsightsSources.h"

#include "core/AccountScope.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"

HistoryInsightsSources::HistoryInsightsSources(std::shared_ptr<TranscriptionHistoryStore> history,
    std::shared_ptr<LifetimeStatsStore> stats, std::shared_ptr<LifetimeSyncer> syncer)
    : m_history(std::move(history))
    , m_stats(std::move(stats))
    , m_syncer(std::move(syncer))
{
}

void HistoryInsightsSources::onFiguresChanged(QObject* context, const std::function<void()>& then)
{
    onLifetimeFiguresChanged(m_stats.get(), m_syncer.get(), context, then);
}

std::vector<TranscriptionRecord> HistoryInsightsSources::records()
{
    return m_history->records();
}

LifetimeStats HistoryInsightsSources::localStats()
{
    return m_stats->snapshot();
}

QString HistoryInsightsSources::remoteCacheFile()
{
    return LifetimeSyncer::remoteCacheURL(currentAccountScope());
}
