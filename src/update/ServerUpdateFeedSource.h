#pragma once

#include "update/UpdateFeedSource.h"

// The program's feed: the endpoints' update address, read over the network (or from a local file).
class ServerUpdateFeedSource final : public UpdateFeedSource {
public:
    [[nodiscard]] QUrl address() override;
    void fetch(const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> done) override;
};
