#pragma once

#include "app/shell/HistoryHooks.h"
#include "history/HistoryStores.h"

#include <memory>

class AudioArchive;
class AudiosSyncer;

// The history subsystem's stores the program's start built: the dictation history the pipeline writes, and the
// lifetime statistics that follow the account at launch and after every account change.
class HistoryStoreHooks final : public HistoryHooks {
public:
    // syncer: the program's audios syncer, which hears the deletions of archive, the program's audio archive; none
    // in a build without audios sync.
    HistoryStoreHooks(
        HistoryStores stores, std::shared_ptr<AudiosSyncer> syncer, std::shared_ptr<AudioArchive> archive);
    void launchedOrAccountChanged() override;
    void hookChangesToAudiosSync() override;
    [[nodiscard]] std::optional<QString> lastFinalText() const override;
    [[nodiscard]] const HistoryStores& stores() const { return m_stores; }
    [[nodiscard]] const std::shared_ptr<AudiosSyncer>& syncer() const { return m_syncer; }
    [[nodiscard]] const std::shared_ptr<AudioArchive>& archive() const { return m_archive; }

private:
    HistoryStores m_stores;
    std::shared_ptr<AudiosSyncer> m_syncer;
    std::shared_ptr<AudioArchive> m_archive;
};
