#include "app/wiring/SessionSyncWiring.h"

#include "account/sync/ConnectivityMonitor.h"
#include "account/sync/SessionSyncConsent.h"
#include "account/sync/SessionSyncEnqueue.h"
#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SessionSyncUploader.h"
#include "account/sync/UsagePinger.h"
#include "core/AccountScope.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "history/DictationMetrics.h"
#include "platform/ApplicationDisplayName.h"
#include "platform/UserDefaults.h"

namespace {
// What a session keeps of the moment of delivery: the account it was made under and the application
// that received it. A session queued after the edit watch (seconds later) must not take the account or
// the window of that later moment.
FinishedDictation delivered(const QString& raw, const QString& finalText, const std::optional<QString>& target)
{
    FinishedDictation dictation;
    dictation.raw = raw;
    dictation.finalText = finalText;
    dictation.target = target;
    if (target)
        dictation.appName = ApplicationDisplayName::forApplicationId(*target);
    dictation.scope = currentAccountScope();
    return dictation;
}

void enqueue(const FinishedDictation& dictation)
{
    enqueueSyncSession(dictation, SessionSyncQueue::shared(), [] { SessionSyncUploader::shared().flush(); });
}
} // namespace

void SessionSyncWiring::enqueueDelivered(const QString& raw, const QString& finalText,
    const std::optional<QString>& target, const std::optional<QString>& corrected, std::optional<double> editRatio)
{
    if (!isSessionSyncEnabled(UserDefaults::standard()))
        return;
    FinishedDictation dictation = delivered(raw, finalText, target);
    dictation.corrected = corrected;
    dictation.editRatio = editRatio;
    enqueue(dictation);
}

DictationRecords::WatchEnded SessionSyncWiring::queueWhenWatchEnds(
    const QString& raw, const QString& finalText, const std::optional<QString>& target)
{
    // Whether the account shares its sessions is also a question for the moment of delivery.
    if (!isSessionSyncEnabled(UserDefaults::standard()))
        return {};
    return [dictation = delivered(raw, finalText, target)](
               const std::optional<QString>& corrected, std::optional<double> editRatio) mutable {
        dictation.corrected = corrected;
        dictation.editRatio = editRatio;
        enqueue(dictation);
    };
}

void SessionSyncWiring::connectSession(DictationSessionController& session)
{
    QObject::connect(&session, &DictationSessionController::dictationDelivered, &session,
        [](const QString& finalText, double duration) {
            UsagePinger::shared().record(lowercasedWords(finalText).size(), duration);
            UsagePinger::shared().pingIfDue();
        });
}

void SessionSyncWiring::startConnectivityMonitor()
{
    ConnectivityMonitor& monitor = ConnectivityMonitor::shared();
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
