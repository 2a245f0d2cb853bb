/*
 * Builds the history store, the counters over it, their syncer and the account follower, in that
 * order because each one takes objects made before it.
 */
#include "history/HistoryStores.h"

#include "core/AppFolders.h"
#include "core/SlotInventory.h"
#include "history/HistoryAccount.h"
#include "history/LifetimeAccountSwitchSteps.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"

HistoryStores HistoryStores::production(
    std::shared_ptr<const AccountToken> token, UserDefaults& defaults, Scheduler& scheduler)
{
    HistoryStores stores;
    stores.history
        = std::make_shared<TranscriptionHistoryStore>(
        [&defaults] { return TranscriptionHistoryStore::accountHistoryFile(defaults); }, 2000, 30);
    // Both path lambdas keep a reference to defaults, so the settings store must outlive these
    // objects.
    stores.stats = std::make_shared<LifetimeStatsStore>([&defaults] { return userDataDirectory(defaults); }, stores.history.get());
    stores.syncer = std::make_shared<LifetimeSyncer>(
        LifetimeSyncer::Collaborators::production(stores.stats, std::move(token), defaults, scheduler));
    // Parts takes bare pointers to the history and the counters, which must outlive the account;
    // the steps share the syncer.
    stores.account = std::make_shared<HistoryAccount>(HistoryAccount::Parts {
        stores.history.get(), stores.stats.get(), std::make_shared<LifetimeAccountSwitchSteps>(stores.syncer) });
    SlotAudit::check(stores.account->parts().slotInventory());
    return stores;
}
