#pragma once

#include "app/shell/HistoryHooks.h"
#include "history/HistoryStores.h"

// The history subsystem's stores the program's start built: the dictation history the pipeline writes, and the
// lifetime statistics that follow the account at launch and after every account change.
class HistoryStoreHooks final : public HistoryHooks {
public:
    explicit HistoryStoreHooks(HistoryStores stores);
    void launchedOrAccountChanged() override;
    void hookChangesToAudiosSync() override;
    [[nodiscard]] std::optional<QString> lastFinalText() const override;
    [[nodiscard]] const HistoryStores& stores() const { return m_stores; }

private:
    HistoryStores m_stores;
};
