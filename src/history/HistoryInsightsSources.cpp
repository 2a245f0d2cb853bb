#include "history/HistoryInsightsSources.h"

#include "core/AccountScope.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"

HistoryInsightsSources::HistoryInsightsSources(
    std::shared_ptr<TranscriptionHistoryStore> history, std::shared_ptr<LifetimeStatsStore> stats)
    : m_history(std::move(history))
    , m_stats(std::move(stats))
{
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
