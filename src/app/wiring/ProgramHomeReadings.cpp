/*
 * Gathers the home page's figures from the counters and the syncer given, and from the account
 * named in the settings store. That account is looked up again in each call that needs it, so
 * nothing here has to be reset when it changes.
 */
#include "app/wiring/ProgramHomeReadings.h"

#include "core/AccountScope.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "platform/UserDefaults.h"
#include "textproc/CurrentAccount.h"

ProgramHomeReadings::ProgramHomeReadings(
    UserDefaults& defaults, std::shared_ptr<LifetimeStatsStore> stats, std::shared_ptr<LifetimeSyncer> syncer)
    : m_defaults(defaults)
    , m_stats(std::move(stats))
    , m_syncer(std::move(syncer))
{
}

void ProgramHomeReadings::onFiguresChanged(QObject* context, const std::function<void()>& then)
{
    // The raw pointers are only lent; the members keep both objects alive while this one exists.
    onLifetimeFiguresChanged(m_stats.get(), m_syncer.get(), context, then);
}

std::optional<LifetimeStats> ProgramHomeReadings::localStats() const
{
    return m_stats->snapshot();
}

QString ProgramHomeReadings::remoteCacheFile() const
{
    return LifetimeSyncer::remoteCacheURL(currentAccountScope(m_defaults));
}

std::shared_ptr<const LearnedCorrections::LearnContext> ProgramHomeReadings::learnContext() const
{
    return CurrentAccount::learnContext(m_defaults);
}
