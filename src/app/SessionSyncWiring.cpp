/*
 * Fills the slots through which finished dictations reach the sync queue and the usage report, and
 * retries both when the network returns. The slots capture nothing and fetch the shared objects
 * when they run, so they can be copied freely.
 */
#include "app/SessionSyncWiring.h"

#include "account/sync/ConnectivityMonitor.h"
#include "account/sync/SessionSyncConsent.h"
#include "account/sync/SessionSyncEnqueue.h"
#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SessionSyncUploader.h"
#include "account/sync/UsagePinger.h"
#include "core/AccountScope.h"
#include "dictation/pipeline/PipelineServices.h"
#include "dictation/pipeline/SessionServices.h"
#include "history/DictationMetrics.h"
#include "platform/UserDefaults.h"

void SessionSyncWiring::connectPipeline(PipelineServices& services)
{
    services.enqueueSync = [](const QString& raw, const QString& finalText, const std::optional<QString>& target) {
        // Asked at each dictation, so a change of the setting counts from the next one on.
        if (!isSessionSyncEnabled(UserDefaults::standard()))
            return;
        FinishedDictation dictation;
        dictation.raw = raw;
        dictation.finalText = finalText;
        dictation.target = target;
        // The account is noted at this moment, so a later switch of account does not change whose
        // dictation it is.
        dictation.scope = currentAccountScope();
        enqueueSyncSession(dictation, SessionSyncQueue::shared(), [] { SessionSyncUploader::shared().flush(); });
    };
}

void SessionSyncWiring::connectSession(SessionServices& services)
{
    services.recordUsage = [](const QString& finalText, double duration) {
        UsagePinger::shared().record(lowercasedWords(finalText).size(), duration);
        UsagePinger::shared().pingIfDue();
    };
}

void SessionSyncWiring::startConnectivityMonitor()
{
    ConnectivityMonitor& monitor = ConnectivityMonitor::shared();
    // Set before start(), so that no change to online is missed.
    monitor.setOnBecameOnline([] {
        SessionSyncUploader::shared().flush();
        UsagePinger::shared().pingIfDue();
    });
    monitor.start();
}

void SessionSyncWiring::pingUsageIfDue()
{
    UsagePinger::shared().pingIfDue();
}
