/*
 * Reads the feed away from the calling thread and brings the answer back to the main one. loadFeed
 * judges the address first, and a refused one still travels through the queue, so the completion
 * is never called from inside loadFeed's own queue step.
 */
#include "update/UpdateFeed.h"

#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/MainThread.h"
#include "platform/FileOpening.h"

#include <QFile>
#include <QPointer>

#include <chrono>

namespace {
DispatchQueue& feedQueue()
{
    static DispatchQueue queue(QStringLiteral("quenvale.update.feed"));
    return queue;
}

std::optional<QByteArray> fetch(const QUrl& url)
{
    // A local file has no status or time limit; only a failed opening counts as nothing.
    if (url.isLocalFile()) {
        const std::unique_ptr<QFile> file = openFileForReading(url.toLocalFile());
        if (!file)
            return std::nullopt;
        return file->readAll();
    }
    HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::seconds(15);
    const HttpResult result = HttpClient::perform(request);
    if (!result.ok())
        return std::nullopt;
    return result.response.body;
}
} // namespace

bool updateTransportAllowed(const QUrl& url, bool fileAllowed)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"http")
        return HttpClient::isLoopback(url);
    // Schemes other than https and http end here, and pass only as a local file where the caller
    // permits it.
    return fileAllowed && url.isLocalFile();
}

void loadFeed(const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> completion)
{
    QPointer<QObject> guard(context);
    // A null context and a destroyed one both leave the guard null; this flag tells them apart.
    const bool unguarded = context == nullptr;
    const bool allowed = updateTransportAllowed(url, true);
    feedQueue().async([url, allowed, guard, unguarded, completion = std::move(completion)] {
        std::optional<QByteArray> body = allowed ? fetch(url) : std::nullopt;
        onMain([guard, unguarded, completion, body = std::move(body)] {
            if (unguarded || guard)
                completion(body);
        });
    });
}
