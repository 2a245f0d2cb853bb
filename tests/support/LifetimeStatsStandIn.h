#pragma once

#include "support/StandInServer.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <mutex>

// The statistics service's /api/stats/lifetime on loopback: answers pushes with a set status and
// pulls with a set reply, optionally after a pause (for time-outs), and keeps what it received.
class LifetimeStatsStandIn final {
public:
    LifetimeStatsStandIn();
    [[nodiscard]] bool start();
    [[nodiscard]] QUrl url() const;

    void setPushStatus(int status);
    void setPullReply(int status, QByteArray body);
    void setPauseMs(int pauseMs);
    // Runs inside the push handler, before the answer (e.g. to change the account mid-cycle).
    void setOnPush(std::function<void()> hook);

    struct Seen {
        QList<QByteArray> pushBodies;
        QStringList pullDevices;
        QList<QByteArray> authorizations;
        QList<QByteArray> contentTypes;
    };
    [[nodiscard]] Seen seen() const;
    [[nodiscard]] int pushes() const;
    [[nodiscard]] int pulls() const;

private:
    StandInServer m_server;
    mutable std::mutex m_mutex;
    int m_pushStatus = 200;
    int m_pullStatus = 200;
    QByteArray m_pullBody = R"({"days":{},"apps":{}})";
    int m_pauseMs = 0;
    std::function<void()> m_onPush;
    Seen m_seen;
};
