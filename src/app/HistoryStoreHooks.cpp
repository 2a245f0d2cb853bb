#include "app/HistoryStoreHooks.h"

#include "history/HistoryAccount.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/Log.h"

void HistoryStoreHooks::launchedOrAccountChanged()
{
    HistoryAccount::shared().launchedOrAccountChanged();
}

void HistoryStoreHooks::hookChangesToAudiosSync()
{
    // The audios sync is not part of this build: there is nobody to hand the changes to.
    qv::log(QStringLiteral("cronologia: sincronizzazione degli audio assente, modifiche non inoltrate"));
}

std::optional<QString> HistoryStoreHooks::lastFinalText() const
{
    const std::vector<TranscriptionRecord> records = TranscriptionHistoryStore::shared().records();
    if (records.empty())
        return std::nullopt;
    return records.back().finalText;
}
