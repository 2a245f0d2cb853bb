#include "app/wiring/ProgramHomeReadings.h"

#include "core/AccountScope.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "textproc/CurrentAccount.h"

ProgramHomeReadings::ProgramHomeReadings(std::shared_ptr<LifetimeStatsStore> stats)
    : m_stats(std::move(stats))
{
}

std::optional<LifetimeStats> ProgramHomeReadings::localStats() const
{
    return m_stats->snapshot();
}

QString ProgramHomeReadings::remoteCacheFile() const
{
    return LifetimeSyncer::remoteCacheURL(currentAccountScope());
}

std::shared_ptr<const LearnedCorrections::LearnContext> ProgramHomeReadings::learnContext() const
{
    return CurrentAccount::learnContext();
}
