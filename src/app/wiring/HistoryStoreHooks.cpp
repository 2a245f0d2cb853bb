#include "app/wiring/HistoryStoreHooks.h"

#include "audios/sync/AudiosSyncer.h"
#include "dictation/AudioArchive.h"
#include "history/HistoryAccount.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/Log.h"

HistoryStoreHooks::HistoryStoreHooks(
    HistoryStores stores, std::shared_ptr<AudiosSyncer> syncer, std::shared_ptr<AudioArchive> archive)
    : m_stores(std::move(stores))
    , m_syncer(std::move(syncer))
    , m_archive(std::move(archive))
{
}

void HistoryStoreHooks::launchedOrAccountChanged()
{
    m_stores.account->launchedOrAccountChanged();
}

void HistoryStoreHooks::hookChangesToAudiosSync()
{
    if (!m_syncer || !m_archive) {
        qv::log(QStringLiteral("cronologia: sincronizzazione degli audio assente, modifiche non inoltrate"));
        return;
    }
    // The history's own changes reach the syncer through its signal; the archive's deletions from here on, once,
    // on the deleting thread as the syncer's other change hooks.
    QObject::connect(m_archive.get(), &AudioArchive::audioDeleted, m_syncer.get(),
        &AudiosSyncer::noteArchiveAudioDeleted, Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

std::optional<QString> HistoryStoreHooks::lastFinalText() const
{
    const std::vector<TranscriptionRecord> records = m_stores.history->records();
    if (records.empty())
        return std::nullopt;
    return records.back().finalText;
}
