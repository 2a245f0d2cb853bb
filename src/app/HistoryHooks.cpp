/*
 * Supplies two HistoryHooks implementations, one without a history behind it and one over the
 * process-wide history objects. Callers choose through the factories and then see just the
 * interface.
 */
#include "app/HistoryHooks.h"

#include "history/HistoryAccount.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/Log.h"

namespace {
class NullHistoryHooks final : public HistoryHooks {
public:
    void launchedOrAccountChanged() override
    {
        qv::log(QStringLiteral("cronologia: non disponibile, statistiche non aggiornate"));
    }
    void hookChangesToAudiosSync() override { }
    std::optional<QString> lastFinalText() const override { return std::nullopt; }
};

class SharedHistoryHooks final : public HistoryHooks {
public:
    void launchedOrAccountChanged() override { HistoryAccount::shared().launchedOrAccountChanged(); }
    void hookChangesToAudiosSync() override
    {
        // The audios sync is not part of this build: there is nobody to hand the changes to.
        qv::log(QStringLiteral("cronologia: sincronizzazione degli audio assente, modifiche non inoltrate"));
    }
    std::optional<QString> lastFinalText() const override
    {
        // auto makes this a local copy, so the emptiness check and back() look at the same list
        // even if the store changes in between.
        const auto records = TranscriptionHistoryStore::shared().records();
        if (records.empty())
            return std::nullopt;
        // Taking the last record as the newest relies on the store keeping its records oldest
        // first.
        return records.back().finalText;
    }
};
} // namespace

std::shared_ptr<HistoryHooks> HistoryHooks::makeNull()
{
    return std::make_shared<NullHistoryHooks>();
}

std::shared_ptr<HistoryHooks> HistoryHooks::makeShared()
{
    return std::make_shared<SharedHistoryHooks>();
}
