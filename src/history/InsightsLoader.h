#pragma once

#include "history/InsightsData.h"
#include "history/InsightsSources.h"
#include "history/LifetimeStats.h"
#include "history/TranscriptionRecord.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <vector>

class QObject;
struct HistoryStores;

// The insights of the account signed in now, as the screens show them: the history records, and this
// device's lifetime counters plus the other devices' sums that the lifetime sync cached.
class InsightsLoader final {
public:
    // What the insights read; an empty one reads as its Null one.
    using Sources = std::shared_ptr<InsightsSources>;
    // The program's history and counters, and the current account's cache file (HistoryInsightsSources).
    [[nodiscard]] static Sources of(const HistoryStores& stores);
    // For screens that are given their records or figures and never read: each source logs and answers nothing.
    [[nodiscard]] static Sources unread();

    // local plus the counters in remoteCacheFile; local alone when that file is missing or does not decode.
    [[nodiscard]] static LifetimeStats mergedWithRemote(const LifetimeStats& local, const QString& remoteCacheFile);
    // Reads every source and computes, on the caller's thread (blocks: not the main thread).
    [[nodiscard]] static InsightsData compute(const Sources& sources, const QTimeZone& zone, const QDateTime& now);
    // compute() on a worker queue; done runs on the main thread unless context was destroyed first.
    static void load(
        Sources sources, QObject* context, QTimeZone zone, QDateTime now, std::function<void(InsightsData)> done);
};
