#pragma once

#include "core/SlotInventory.h"

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

// Where the update feed is read from, and the reading.
class UpdateFeedSource {
public:
    virtual ~UpdateFeedSource() = default;
    [[nodiscard]] virtual QUrl address() = 0;
    // Answers once with the body, or nothing when the feed could not be read; not at all when context is gone.
    virtual void fetch(const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> done) = 0;
};

// No feed: no address, and every fetch answers at once that nothing could be read, with a log line.
class NullUpdateFeedSource final : public UpdateFeedSource, public NullRole {
public:
    [[nodiscard]] QUrl address() override;
    void fetch(const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> done) override;
};
