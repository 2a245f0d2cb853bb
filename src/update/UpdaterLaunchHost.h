#pragma once

#include "update/UpdateFeedSource.h"
#include "update/UpdateLaunchHost.h"
#include "update/UpdatePreferences.h"

#include <QPointer>
#include <QUrl>

#include <memory>

// The launch check's host as the updater gives it: the feed read at the address of the updater's start, the
// program's busy state and the user's choice. Once the updater is gone nothing more is fetched and the program
// counts as idle.
class UpdaterLaunchHost final : public UpdateLaunchHost {
public:
    UpdaterLaunchHost(QPointer<QObject> updater, std::shared_ptr<UpdateFeedSource> feed, QUrl address,
        std::shared_ptr<UpdatePreferences> preferences, std::function<bool()> isBusy);

    void fetchFeed(std::function<void(std::optional<QByteArray>)> done) override;
    [[nodiscard]] bool isBusy() override;
    [[nodiscard]] bool notifyEnabled() override;

private:
    QPointer<QObject> m_updater;
    std::shared_ptr<UpdateFeedSource> m_feed;
    QUrl m_address;
    std::shared_ptr<UpdatePreferences> m_preferences;
    std::function<bool()> m_isBusy;
};
