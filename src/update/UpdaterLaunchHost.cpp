/*
 * Passes the launch check's questions on to the feed, the busy function and the preferences,
 * holding the updater only weakly.
 */
#include "update/UpdaterLaunchHost.h"

UpdaterLaunchHost::UpdaterLaunchHost(QPointer<QObject> updater, std::shared_ptr<UpdateFeedSource> feed, QUrl address,
    std::shared_ptr<UpdatePreferences> preferences, std::function<bool()> isBusy)
    : m_updater(std::move(updater))
    , m_feed(std::move(feed))
    , m_address(std::move(address))
    , m_preferences(std::move(preferences))
    , m_isBusy(std::move(isBusy))
{
}

void UpdaterLaunchHost::fetchFeed(std::function<void(std::optional<QByteArray>)> done)
{
    // With the updater gone, done is not called at all, so no caller may wait for it.
    if (m_updater)
        m_feed->fetch(m_address, m_updater, std::move(done));
}

bool UpdaterLaunchHost::isBusy()
{
    return m_updater ? m_isBusy() : false;
}

bool UpdaterLaunchHost::notifyEnabled()
{
    return m_preferences->notifyEnabled();
}
