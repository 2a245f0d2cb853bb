/*
 * Asks updateFeedURL again on each address() call and leaves the reading to loadFeed, which
 * answers on the main thread.
 */
#include "update/ServerUpdateFeedSource.h"

#include "core/Endpoints.h"
#include "update/UpdateFeed.h"

QUrl ServerUpdateFeedSource::address()
{
    return updateFeedURL(m_defaults);
}

void ServerUpdateFeedSource::fetch(
    const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> done)
{
    loadFeed(url, context, std::move(done));
}
