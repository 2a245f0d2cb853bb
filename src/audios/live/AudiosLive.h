#pragma once

#include "audios/live/AudiosLiveInterfaces.h"
#include "core/SlotInventory.h"

#include <QDateTime>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class AudiosLiveSync;
class Clock;

// One WebSocket to the backend while audios sync may run: the server's "hello" and "changed"
// announcements turn into sync runs at once. Without a greeting it asks for a run every 60 s instead.
// Reconnects back off from 1 s to 60 s; refusals and some close codes cool it down or block it.
class AudiosLive final : public std::enable_shared_from_this<AudiosLive> {
public:
    struct Config {
        std::shared_ptr<AudiosSocketFactory> factory;
        std::shared_ptr<AudiosLiveScheduler> scheduler;
        QUrl url;
        // When the channel may open, and whom it asks for a run; none gets the Null one (the channel never opens).
        std::shared_ptr<AudiosLiveSync> sync;
        // This device's identifier: the backend's announcements of its own changes are not pulled again.
        QString device;
        // None: the system's.
        const Clock* clock = nullptr;

        // Every slot, for the production-wiring check.
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    static std::shared_ptr<AudiosLive> make(Config config);
    ~AudiosLive();
    AudiosLive(const AudiosLive&) = delete;
    AudiosLive& operator=(const AudiosLive&) = delete;

    [[nodiscard]] const Config& config() const { return m_c; }

    // Brings the channel to what the gate asks for: a socket for it, or none.
    void connectLive();
    // The syncer's state changed (sign-in, sync switch, account): a cooldown that allows it ends, then connectLive.
    void syncStateChanged();

    // What tests read.
    [[nodiscard]] bool isConnected() const;
    [[nodiscard]] bool isGreeted() const;
    [[nodiscard]] double backoff() const;
    [[nodiscard]] bool isBlocked() const;
    [[nodiscard]] bool isPolling() const;

    // At quit: the channel closes and never opens again in this run of the program.
    void shutdown();

private:
    explicit AudiosLive(Config config);

    struct Slot {
        std::shared_ptr<AudiosLiveTimer> timer;
        quint64 serial = 0;
    };
    void arm(Slot& slot, double seconds, std::function<bool()> fired);
    void clear(Slot& slot);
    void stopLive();
    void openLive(const AudiosLiveGate& gate);
    void teardownLive();
    void handleLiveEvent(const AudiosSocketEvent& event, int generation);
    void handleMessage(const QString& text, int generation);
    void handleClosed(const AudiosSocketEvent& event);
    void noteLiveRevision(std::optional<qint64> rev, std::optional<qint64> epoch);
    void updatePollFallback();
    void scheduleLiveReconnect();
    void startLiveCooldown(int seconds, bool clearsOnStateChange);
    void armWatchdog(int generation);
    void armPing(int generation);
    // Runs onPull after the lock is released.
    void pullOutsideLock(std::unique_lock<std::recursive_mutex>& held);

    Config m_c;
    mutable std::recursive_mutex m_lock;
    std::shared_ptr<AudiosSocketConnection> m_connection;
    std::optional<AudiosLiveGate> m_connectedGate;
    int m_generation = 0;
    bool m_greeted = false;
    double m_backoff = 1.0;
    std::optional<QDateTime> m_cooldownUntil;
    bool m_cooldownClearsOnStateChange = false;
    bool m_blockedUntilRelaunch = false;
    quint64 m_serials = 0;
    Slot m_stableTimer, m_reconnectTimer, m_pingTimer, m_watchdogTimer, m_pullTimer, m_pollTimer;
};

// The live endpoint: QUENVALE_LIVE_URL (wss, or ws to loopback), else the API base's api/audios/live over
// wss (ws for a plain loopback base).
[[nodiscard]] QUrl audiosLiveURL();
