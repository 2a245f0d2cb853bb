#include "app/wiring/HistoryStoreHooks.h"

#include "audios/sync/AudiosSyncer.h"
#include "dictation/AudioArchive.h"
#include "dictation/pipeline/SharedAudioArchive.h"
#include "history/HistoryAccount.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/Log.h"

HistoryStoreHooks::HistoryStoreHooks(HistoryStores stores, std::shared_ptr<AudiosSyncer> syncer)
    : m_stores(std::move(stores))
    , m_syncer(std::move(syncer))
{
}

void HistoryStoreHooks::launchedOrAccountChanged()
{
    m_stores.account->launchedOrAccountChanged();
}

void HistoryStoreHooks::hookChangesToAudiosSync()
{
    if (!m_syncer) {
        qv::log(QStringLiteral("cronologia: sincronizzazione degli audio assente, modifiche non inoltrate"));
        return;
    }
    // The history's own changes reach the syncer through its signal; the archive's deletions through this hook.
    sharedAudioArchive().onDelete
        = [syncer = m_syncer](const AudioArchive::RecordRef& record) { syncer->noteArchiveAudioDeleted(record.id); };
}

std::optional<QString> HistoryStoreHooks::lastFinalText() const
{
    const std::vector<TranscriptionRecord> records = m_stores.history->records();
    if (records.empty())
        return std::nullopt;
    return records.back().finalText;
}
