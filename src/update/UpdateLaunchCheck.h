#pragma once

#include "core/SlotInventory.h"
#include "update/FeedEntry.h"
#include "update/UpdateLaunchHost.h"

#include <QObject>

#include <memory>
#include <optional>

class Scheduler;

enum class UpdateLaunchDecision { none, show, deferUntilIdle };
[[nodiscard]] QString updateLaunchDecisionName(UpdateLaunchDecision decision);

// The once-per-launch decision to show the update dialog: never while the program is busy (re-asked
// every 2 s, for at most 10,800 s of waiting). What it needs it asks of its host; what it found it tells
// through its signals. Held through a shared pointer so pending re-checks and the fetch hold it weakly.
class UpdateLaunchCheck final : public QObject, public std::enable_shared_from_this<UpdateLaunchCheck> {
    Q_OBJECT
public:
    static constexpr double recheckSeconds = 2.0;
    static constexpr double giveUpSeconds = 10800.0;

    // The running program's version and build are what an entry must be newer than.
    [[nodiscard]] static std::shared_ptr<UpdateLaunchCheck> make(std::shared_ptr<UpdateLaunchHost> host,
        Scheduler& scheduler, const QString& currentVersion, const std::optional<QString>& currentBuild);

    void run();
    void evaluate(const std::optional<UpdateFeedEntry>& entry, double waited);

    [[nodiscard]] UpdateLaunchDecision lastDecision() const { return m_lastDecision; }
    [[nodiscard]] bool handledThisLaunch() const { return m_handledThisLaunch; }
    void setHandledThisLaunch() { m_handledThisLaunch = true; }

    // The host and whether each signal is heard, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

Q_SIGNALS:
    // The feed was read: its entry when newer than the running program, else nothing.
    void feedRead(const std::optional<UpdateFeedEntry>& newer);
    // The offer is due now; deferred when the program was busy at first.
    void offerDue(const UpdateFeedEntry& entry, bool deferred);

private:
    UpdateLaunchCheck(std::shared_ptr<UpdateLaunchHost> host, Scheduler& scheduler, const QString& currentVersion,
        const std::optional<QString>& currentBuild);

    std::shared_ptr<UpdateLaunchHost> m_host;
    Scheduler& m_scheduler;
    QString m_currentVersion;
    std::optional<QString> m_currentBuild;
    bool m_handledThisLaunch = false;
    UpdateLaunchDecision m_lastDecision = UpdateLaunchDecision::none;
};
