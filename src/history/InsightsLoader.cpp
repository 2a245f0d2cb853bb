#include "history/InsightsLoader.h"

#include "history/HistoryStores.h"
#include "history/InsightsComputation.h"
#include "history/LifetimePayload.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "core/AccountScope.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QFileInfo>
#include <QPointer>

InsightsLoader::Sources InsightsLoader::of(const HistoryStores& stores)
{
    return { [history = stores.history] { return history->records(); },
        [stats = stores.stats] { return stats->snapshot(); },
        [] { return LifetimeSyncer::remoteCacheURL(currentAccountScope()); } };
}

InsightsLoader::Sources InsightsLoader::unread()
{
    const auto unheard = [](const char* source) {
        qv::log(QStringLiteral("insights: %1 letto da una schermata senza cronologia").arg(QLatin1String(source)));
    };
    return { [unheard] {
                unheard("records");
                return std::vector<TranscriptionRecord>();
            },
        [unheard] {
            unheard("localStats");
            return LifetimeStats();
        },
        [unheard] {
            unheard("remoteCacheFile");
            return QString();
        } };
}

LifetimeStats InsightsLoader::mergedWithRemote(const LifetimeStats& local, const QString& remoteCacheFile)
{
    if (!QFileInfo::exists(remoteCacheFile))
        return local;
    const auto data = readWholeFile(remoteCacheFile);
    const auto payload = data ? LifetimePayload::decode(*data) : std::nullopt;
    if (!payload) {
        qv::log(
            QStringLiteral("insights: %1 illeggibile, solo i contatori di questo dispositivo").arg(remoteCacheFile));
        return local;
    }
    return local.merged(payload->days, payload->apps);
}

InsightsData InsightsLoader::compute(const Sources& sources, const QTimeZone& zone, const QDateTime& now)
{
    const std::vector<TranscriptionRecord> records = sources.records();
    const LifetimeStats lifetime = mergedWithRemote(sources.localStats(), sources.remoteCacheFile());
    return computeInsights(records, lifetime, zone, now);
}

void InsightsLoader::load(
    Sources sources, QObject* context, QTimeZone zone, QDateTime now, std::function<void(InsightsData)> done)
{
    static DispatchQueue* queue = new DispatchQueue(QStringLiteral("quenvale.insights-load")); // lives for the process
    queue->async([sources = std::move(sources), context = QPointer<QObject>(context), zone = std::move(zone),
                     now = std::move(now), done = std::move(done)] {
        InsightsData data = compute(sources, zone, now);
        // The pointer is checked on the main thread, where the context lives.
        onMain([context, data = std::move(data), done] {
            if (context)
                done(data);
        });
    });
}
