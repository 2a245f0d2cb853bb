/*
 * Gathers what the insights need and computes them. compute reads the records, adds the cached
 * sums of the other devices to the local counters and passes both to computeInsights; load does
 * this on a worker queue and hands the result to the main thread.
 */
#include "history/InsightsLoader.h"

#include "history/HistoryInsightsSources.h"
#include "history/HistoryStores.h"
#include "history/InsightsComputation.h"
#include "history/LifetimePayload.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QFileInfo>
#include <QPointer>

InsightsLoader::Sources InsightsLoader::of(const HistoryStores& stores)
{
    return std::make_shared<HistoryInsightsSources>(stores.history, stores.stats, stores.syncer);
}

InsightsLoader::Sources InsightsLoader::unread()
{
    return std::make_shared<UnreadInsightsSources>();
}

LifetimeStats InsightsLoader::mergedWithRemote(const LifetimeStats& local, const QString& remoteCacheFile)
{
    // A missing file is an ordinary case and is not logged, unlike one that is there but cannot be
    // read or decoded.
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
    NullInsightsSources none;
    // none is a local that read may refer to, so it has to live until the end of the function.
    InsightsSources& read = sources ? *sources : none;
    const std::vector<TranscriptionRecord> records = read.records();
    const LifetimeStats lifetime = mergedWithRemote(read.localStats(), read.remoteCacheFile());
    return computeInsights(records, lifetime, zone, now);
}

void InsightsLoader::load(
    Sources sources, QObject* context, QTimeZone zone, QDateTime now, std::function<void(InsightsData)> done)
{
    // Allocated and not deleted, so no static destructor runs on it at exit while a load may still
    // be working.
    static DispatchQueue* queue = new DispatchQueue(QStringLiteral("quenvale.insights-load")); // lives for the process
    // The job holds a share of the sources, which keeps them alive until it has finished reading.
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
