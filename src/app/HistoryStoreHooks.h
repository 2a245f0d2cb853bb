#pragma once

#include "app/HistoryHooks.h"

// The history subsystem's shared stores: the dictation history the pipeline writes and the lifetime
// statistics with their pull from the statistics service.
class HistoryStoreHooks final : public HistoryHooks {
public:
    void warmUpLifetimeStats() override;
    void startLifetimePull() override;
    void hookChangesToAudiosSync() override;
    [[nodiscard]] std::optional<QString> lastFinalText() const override;
};
