#pragma once

#include "history/InsightsSources.h"
#include "support/ChangeListeners.h"

#include <functional>

// The insights' sources in a test, read through the functions the test sets; figures.change() tells the listeners
// the figures changed.
struct FakeInsightsSources final : InsightsSources {
    std::function<std::vector<TranscriptionRecord>()> readRecords;
    std::function<LifetimeStats()> readLocalStats;
    std::function<QString()> readRemoteCacheFile;

    std::vector<TranscriptionRecord> records() override { return readRecords(); }
    LifetimeStats localStats() override { return readLocalStats(); }
    QString remoteCacheFile() override { return readRemoteCacheFile(); }
    void onFiguresChanged(QObject* context, const std::function<void()>& then) override { figures.add(context, then); }

    ChangeListeners figures;
};
