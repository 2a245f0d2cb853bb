#pragma once

#include "account/sync/NetworkPathSource.h"

#include <QList>
#include <QNetworkInterface>

#include <chrono>
#include <memory>

class DispatchQueue;

// The desktop's network state: Qt's NetworkManager backend when NetworkManager answers, else a probe of
// the network interfaces every few seconds on the given queue. Reports every state it sees; the monitor
// turns them into changes.
class SystemNetworkPathSource final : public NetworkPathSource {
public:
    explicit SystemNetworkPathSource(std::chrono::milliseconds probeInterval = std::chrono::seconds(5));
    ~SystemNetworkPathSource() override;

    void start(Handler handler) override;

    // Satisfied when an interface is up and running, is not loopback, and has a routable address.
    [[nodiscard]] static bool anyUsableInterface(const QList<QNetworkInterface>& interfaces);

private:
    void probe();

    std::chrono::milliseconds m_interval;
    Handler m_handler;
    std::unique_ptr<DispatchQueue> m_probeQueue;
};
