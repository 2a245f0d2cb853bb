#pragma once

#include "core/SlotInventory.h"
#include "history/LifetimeAccount.h"
#include "history/LifetimeCounters.h"
#include "history/LifetimeStats.h"
#include "history/LifetimeTransport.h"
#include "platform/DispatchQueue.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AccountToken;
class Clock;
class LifetimeStatsStore;
class Scheduler;
class UserDefaults;

// Pushes this device's lifetime counters to the statistics service and caches the other devices'
// sums in lifetime-remote.json, with back-off on failures. All state lives on the queue "quenvale.lifetime-sync".
class LifetimeSyncer final : public QObject {
    Q_OBJECT
public:
    // An empty role gets its Null one.
    struct Collaborators {
        std::shared_ptr<LifetimeTransport> transport;
        QUrl url;
        std::shared_ptr<LifetimeCounters> counters;
        // Its scope and lower-cased e-mail are captured with the token and checked again when the reply arrives.
        std::shared_ptr<LifetimeAccount> account;
        // Where the cache of each account scope goes (remoteCacheURL); empty: the application's folder.
        QString cacheFolder;
        Clock* clock = nullptr;
        Scheduler* scheduler = nullptr; // required: its timers run on it

        // The lifetime endpoint, the counters of stats under the device of the given settings store, the account
        // signed in to that store over this token (none: its Null, nobody signed in), the system clock and the
        // given scheduler.
        [[nodiscard]] static Collaborators production(std::shared_ptr<LifetimeStatsStore> stats,
            std::shared_ptr<const AccountToken> token, UserDefaults& defaults, Scheduler& scheduler);
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    explicit LifetimeSyncer(Collaborators collaborators);
    ~LifetimeSyncer() override;
    Q_DISABLE_COPY_MOVE(LifetimeSyncer)
    // The account the counters are pushed for (its Null when none was given).
    [[nodiscard]] const LifetimeAccount& account() const { return *m_c.account; }

    void schedulePush(double delaySeconds);
    void pushNow();

    // lifetime-remote.json of an account scope: in the application folder for "anon", else under users/<scope>.
    static QString remoteCacheURL(const QString& scope, const QString& applicationSupport);
    static QString remoteCacheURL(const QString& scope);
    // The device identifier stored under lifetimeDeviceID, made on first use.
    static QString lifetimeDeviceID(UserDefaults& defaults);

    // Waits until the queue has run everything submitted so far (tests).
    void drain()
    {
        m_work.sync([] {});
    }
    struct State {
        bool running = false;
        bool scheduled = false;
        int failures = 0;
        std::optional<QDateTime> retryAfter;
        bool pendingPush = false;
    };
    [[nodiscard]] State state();

    double baseRetryDelay = 30;
    double maxRetryDelay = 900;

Q_SIGNALS:
    // The other devices' sums arrived and are cached; emitted on the sync queue.
    void synced();

private:
    struct Cycle {
        QString token;
        QString device;
        QString scope;
        QString email;
    };
    void push();
    void afterDelay(double seconds);
    void handlePushReply(const Cycle& cycle, std::optional<int> status, std::optional<QString> error);
    void handlePullReply(
        const Cycle& cycle, std::optional<QByteArray> data, std::optional<int> status, std::optional<QString> error);
    void endCycle();
    void noteFailure(const QString& what);
    // Runs fn on the queue unless the syncer is gone.
    std::function<void(std::function<void()>)> onWork();

    Collaborators m_c;
    State m_state;
    // A push whose delay ended while a cycle ran: it runs once that cycle has ended.
    bool m_pushAfterCycle = false;
    struct Life;
    std::shared_ptr<Life> m_life;
    DispatchQueue m_work { QStringLiteral("quenvale.lifetime-sync") }; // last: stops first
};

// Runs then on context's thread each time the lifetime figures change: a dictation was counted (stats) or the other
// devices' sums arrived (syncer); either may be null. Ends with context.
void onLifetimeFiguresChanged(
    LifetimeStatsStore* stats, LifetimeSyncer* syncer, QObject* context, const std::function<void()>& then);
