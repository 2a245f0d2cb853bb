#pragma once

#include "audios/live/AudiosLiveInterfaces.h"

#include <QThread>

// Live sockets on Qt WebSockets, all on one thread of their own with its event loop.
class QtAudiosSocketFactory final : public AudiosSocketFactory {
public:
    QtAudiosSocketFactory();
    ~QtAudiosSocketFactory() override;
    Q_DISABLE_COPY_MOVE(QtAudiosSocketFactory)

    std::shared_ptr<AudiosSocketConnection> open(
        const QUrl& url, const QString& token, const QString& device, Handler handler) override;

    // The HTTP status of a refused upgrade, read from the socket's error text; none without one.
    [[nodiscard]] static std::optional<int> refusedStatus(const QString& errorText);

private:
    QThread m_thread;
};
