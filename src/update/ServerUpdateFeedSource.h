#pragma once

#include "update/UpdateFeedSource.h"

class UserDefaults;

// The program's feed: the endpoints' update address as the settings in defaults (which outlive it) make it, read over
// the network (or from a local file).
class ServerUpdateFeedSource final : public UpdateFeedSource {
public:
    explicit ServerUpdateFeedSource(const UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    [[nodiscard]] QUrl address() override;
    void fetch(const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> done) override;

private:
    const UserDefaults& m_defaults;
};
