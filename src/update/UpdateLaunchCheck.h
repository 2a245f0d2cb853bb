#pragma once

#include "update/FeedEntry.h"

#include <functional>
#include <memory>
#include <optional>

enum class UpdateLaunchDecision { none, show, deferUntilIdle };
[[nodiscard]] QString updateLaunchDecisionName(UpdateLaunchDecision decision);

// The once-per-launch decision to show the update dialog: never while the program is busy (re-asked
// every 2 s, for at most 10,800 s of waiting). Every effect is an operation given at creation; held
// through a shared pointer so pending re-checks and the fetch hold it weakly.
class UpdateLaunchCheck final : public std::enable_shared_from_this<UpdateLaunchCheck> {
public:
    struct Operations {
        std::function<void(std::function<void(std::optional<QByteArray>)>)> fetch;
        std::function<void(double seconds, std::function<void()>)> schedule;
        std::function<bool()> isBusy;
        std::function<bool()> notifyEnabled;
        QString currentVersion;
        std::optional<QString> currentBuild;
        std::function<void(const std::optional<UpdateFeedEntry>&)> onAvailable;
        std::function<void(const UpdateFeedEntry&, bool deferred)> present;
    };

    static constexpr double recheckSeconds = 2.0;
    static constexpr double giveUpSeconds = 10800.0;

    [[nodiscard]] static std::shared_ptr<UpdateLaunchCheck> make(Operations operations);

    void run();
    void evaluate(const std::optional<UpdateFeedEntry>& entry, double waited);

    [[nodiscard]] UpdateLaunchDecision lastDecision() const { return m_lastDecision; }
    [[nodiscard]] bool handledThisLaunch() const { return m_handledThisLaunch; }
    void setHandledThisLaunch() { m_handledThisLaunch = true; }

private:
    explicit UpdateLaunchCheck(Operations operations);

    Operations m_ops;
    bool m_handledThisLaunch = false;
    UpdateLaunchDecision m_lastDecision = UpdateLaunchDecision::none;
};
