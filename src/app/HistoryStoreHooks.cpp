#include "app/HistoryStoreHooks.h"

#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/Log.h"

void HistoryStoreHooks::warmUpLifetimeStats()
{
    LifetimeStatsStore::shared().warmUp();
}

void HistoryStoreHooks::startLifetimePull()
{
    LifetimeSyncer::startPull();
}

void HistoryStoreHooks::hookChangesToAudiosSync()
{
    // The audios sync is not part of this build: nothing listens to history changes yet.
    qv::log(QStringLiteral("cronologia: sincronizzazione degli audio non disponibile in questa build"));
}

std::optional<QString> HistoryStoreHooks::lastFinalText() const
{
    const std::vector<TranscriptionRecord> records = TranscriptionHistoryStore::shared().records();
    if (records.empty())
        return std::nullopt;
    return records.back().finalText;
}
