#pragma once

#include "account/sync/SessionSyncObjects.h"
#include "dictation/pipeline/DictationRecords.h"

#include <memory>

class ConnectivityMonitor;
class DictationSessionController;
class UsagePinger;
class UserDefaults;

// How the dictation road and the launch reach session sync and the usage ping. Built once by the program's
// start, which owns the usage pinger and the connectivity monitor through it. Whether the account shares its sessions,
// and which account a session is made under, are read in the store given.
class SessionSyncWiring final {
public:
    SessionSyncWiring(UserDefaults& defaults, SessionSyncObjects sync, std::unique_ptr<UsagePinger> pinger,
        std::unique_ptr<ConnectivityMonitor> monitor);
    ~SessionSyncWiring();
    Q_DISABLE_COPY_MOVE(SessionSyncWiring)

    // Over the program's session queue and uploader: the production usage pinger, and a monitor of the desktop's
    // network state (debounce 3 s, the system clock).
    [[nodiscard]] static std::shared_ptr<SessionSyncWiring> makeProduction(
        UserDefaults& defaults, SessionSyncObjects sync);
    // The queue the dictations go to and the uploader that sends it.
    [[nodiscard]] const SessionSyncObjects& objects() const { return m_sync; }
    // The usage report's pinger the program counts dictations on.
    [[nodiscard]] const UsagePinger& pinger() const { return *m_pinger; }

    // Queues a delivered dictation for sync when this account shares sessions, then asks for an upload.
    void enqueueDelivered(const QString& raw, const QString& finalText, const std::optional<QString>& target,
        const std::optional<QString>& corrected, std::optional<double> editRatio);
    // What the end of a delivery's edit watch does: queues the session as it was at delivery, with what the
    // watch saw; empty when this account does not share its sessions (asked at delivery too).
    [[nodiscard]] DictationRecords::WatchEnded queueWhenWatchEnds(
        const QString& raw, const QString& finalText, const std::optional<QString>& target);
    // Counts each delivered dictation for the usage report and tries the report.
    void connectSession(DictationSessionController& session);
    // Coming online flushes the sync queue, then tries the usage report.
    void startConnectivityMonitor();
    void pingUsageIfDue();

private:
    UserDefaults& m_defaults;
    SessionSyncObjects m_sync;
    std::unique_ptr<UsagePinger> m_pinger;
    std::unique_ptr<ConnectivityMonitor> m_monitor;
};
