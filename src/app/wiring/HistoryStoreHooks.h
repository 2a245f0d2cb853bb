#pragma once

#include "app/shell/HistoryHooks.h"

// The history subsystem's shared stores: the dictation history the pipeline writes, and the lifetime
// statistics that follow the account at launch and after every account change.
class HistoryStoreHooks final : public HistoryHooks {
public:
    void launchedOrAccountChanged() override;
    void hookChangesToAudiosSync() override;
    [[nodiscard]] std::optional<QString> lastFinalText() const override;
};
