/*
 * Carries delivered dictations to the session sync queue and counts them for the usage ping. A
 * dictation is queued either at once, through enqueueDelivered, or when its edit watch ends,
 * through the closure from queueWhenWatchEnds; both check consent first and build the same record.
 * The usage count takes its own path, from the session's delivered signal, and does not ask for
 * that consent. The connectivity monitor retries both the upload and the ping.
 */
#include "app/wiring/SessionSyncWiring.h"

#include "account/sync/ConnectivityMonitor.h"
#include "account/sync/SessionSyncConsent.h"
#include "account/sync/SessionSyncEnqueue.h"
#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SessionSyncUploader.h"
#include "account/sync/SystemNetworkPathSource.h"
#include "account/sync/UsagePinger.h"
#include "core/AccountScope.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "history/DictationMetrics.h"
#include "platform/ApplicationDisplayName.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

namespace {
// What a session keeps of the moment of delivery: the account it was made under and the application
// that received it. A session queued after the edit watch (seconds later) must not take the account or
// the window of that later moment.
FinishedDictation delivered(
    const UserDefaults& defaults, const QString& raw, const QString& finalText, const std::optional<QString>& target)
{
    FinishedDictation dictation;
    dictation.raw = raw;
    dictation.finalText = finalText;
    dictation.target = target;
    // Without a target there is no application to look up, so appName keeps its default.
    if (target)
        dictation.appName = ApplicationDisplayName::forApplicationId(*target);
    dictation.scope = currentAccountScope(defaults);
    return dictation;
}

void enqueue(const FinishedDictation& dictation, SessionSyncQueue& queue, SessionSyncUploader& uploader)
{
    // The uploader is passed as a callback held by reference, so it must still exist whenever that
    // callback runs.
    enqueueSyncSession(dictation, queue, [&uploader] { uploader.flush(); });
}
} // namespace

SessionSyncWiring::SessionSyncWiring(UserDefaults& defaults, SessionSyncObjects sync,
    std::unique_ptr<UsagePinger> pinger, std::unique_ptr<ConnectivityMonitor> monitor)
    : m_defaults(defaults)
    , m_sync(std::move(sync))
    , m_pinger(std::move(pinger))
    , m_monitor(std::move(monitor))
{
}

// Defined here, where the pinger and the monitor are complete types, as their unique_ptr members
// need for deletion.
SessionSyncWiring::~SessionSyncWiring() = default;

std::shared_ptr<SessionSyncWiring> SessionSyncWiring::makeProduction(UserDefaults& defaults, SessionSyncObjects sync)
{
    // Must come before the next statement, which moves sync away: the pinger's configuration still
    // reads sync.token.
    auto pinger = std::make_unique<UsagePinger>(UsagePinger::Config::production(sync.token, defaults));
    return std::make_shared<SessionSyncWiring>(defaults, std::move(sync), std::move(pinger),
        std::make_unique<ConnectivityMonitor>(3.0, std::make_unique<SystemNetworkPathSource>(), Clock::system()));
}

void SessionSyncWiring::enqueueDelivered(const QString& raw, const QString& finalText,
    const std::optional<QString>& target, const std::optional<QString>& corrected, std::optional<double> editRatio)
{
    if (!isSessionSyncEnabled(m_defaults))
        return;
    FinishedDictation dictation = delivered(m_defaults, raw, finalText, target);
    dictation.corrected = corrected;
    dictation.editRatio = editRatio;
    enqueue(dictation, *m_sync.queue, *m_sync.uploader);
}

DictationRecords::WatchEnded SessionSyncWiring::queueWhenWatchEnds(
    const QString& raw, const QString& finalText, const std::optional<QString>& target)
{
    // Whether the account shares its sessions is also a question for the moment of delivery.
    if (!isSessionSyncEnabled(m_defaults))
        return {};
    // The closure carries its own dictation and its own copy of the sync objects, so it does not
    // use this wiring when it runs. If account A delivers and account B signs in before the watch
    // ends, the session still goes under A. It is mutable because it fills in the correction and
    // the ratio.
    return [dictation = delivered(m_defaults, raw, finalText, target), sync = m_sync](
               const std::optional<QString>& corrected, std::optional<double> editRatio) mutable {
        dictation.corrected = corrected;
        dictation.editRatio = editRatio;
        enqueue(dictation, *sync.queue, *sync.uploader);
    };
}

void SessionSyncWiring::connectSession(DictationSessionController& session)
{
    // Connect a session once: a second connection would count each dictation twice. The connection
    // ends with the session, but the pinger is a raw pointer, so this wiring must outlive the
    // session's deliveries.
    QObject::connect(&session, &DictationSessionController::dictationDelivered, &session,
        [pinger = m_pinger.get()](const QString& finalText, double duration) {
            // Counted before the ping is tried, so that a ping due now can include this dictation.
            pinger->record(lowercasedWords(finalText).size(), duration);
            pinger->pingIfDue();
        });
}

void SessionSyncWiring::startConnectivityMonitor()
{
    // Set before start, so that the first change to online finds its handler. The raw pinger
    // pointer holds because m_monitor is declared after m_pinger and so is destroyed before it.
    m_monitor->setOnBecameOnline([uploader = m_sync.uploader.get(), pinger = m_pinger.get()] {
        uploader->flush();
        pinger->pingIfDue();
    });
    m_monitor->start();
}

void SessionSyncWiring::pingUsageIfDue()
{
    m_pinger->pingIfDue();
}
