#pragma once

#include "core/SlotInventory.h"
#include "history/LifetimeStats.h"
#include "history/TranscriptionRecord.h"

#include <QString>

#include <functional>
#include <vector>

class QObject;

// What the insights read: the history records, this device's lifetime counters and the other devices' sums that
// the lifetime sync cached. Read on the insights' worker queue.
class InsightsSources {
public:
    virtual ~InsightsSources() = default;
    [[nodiscard]] virtual std::vector<TranscriptionRecord> records() = 0;
    // Brought up to date from the history.
    [[nodiscard]] virtual LifetimeStats localStats() = 0;
    // lifetime-remote.json of the account.
    [[nodiscard]] virtual QString remoteCacheFile() = 0;
    // Runs then on context's thread each time the counters or the other devices' sums change, until context goes.
    virtual void onFiguresChanged(QObject* context, const std::function<void()>& then) = 0;
};

// For screens that are given their records or figures and never read: a read that happens anyway logs and
// answers nothing.
class UnreadInsightsSources : public InsightsSources {
public:
    [[nodiscard]] std::vector<TranscriptionRecord> records() override;
    [[nodiscard]] LifetimeStats localStats() override;
    [[nodiscard]] QString remoteCacheFile() override;
    // Nothing is read, so nothing changes.
    void onFiguresChanged(QObject*, const std::function<void()>&) override { }
};

// No history where one is needed: nothing to read, as for a screen that never reads.
class NullInsightsSources final : public UnreadInsightsSources, public NullRole { };
