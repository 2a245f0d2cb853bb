#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

// Feeds and downloads travel over https; plain http only to a loopback host (the stand-ins of tests).
// A feed may also be a local file (the update bench reads one).
[[nodiscard]] bool updateTransportAllowed(const QUrl& url, bool fileAllowed);

// Fetches the feed document: a GET with a 15 s limit and no token. The completion gets the body, or
// nothing after a network error, a status outside 200-299 or a refused address, always on the main
// thread; nothing at all when context is gone by then.
void loadFeed(const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> completion);
