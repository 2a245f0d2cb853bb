/*
 * Sends the lifetime counters in a POST and, once that is accepted, fetches the other devices'
 * sums with a GET and caches them per account scope. Both ways of asking for a push put work on
 * m_work, where push() captures the identity in a Cycle that travels with the two requests.
 * Completions come back through onWork(), so m_state and m_pushAfterCycle are touched on that one
 * queue and need no lock. A failed POST leads to a timed retry, while a failed GET ends the cycle
 * with the old cache in place.
 */
#include "history/LifetimeSyncer.h"

#include "core/SettingsKeys.h"

#include "history/LifetimePayload.h"
#include "history/LifetimeStatsStore.h"
#include "history/PrivateFiles.h"
#include "core/AccountScope.h"
#include "core/AccountToken.h"
#include "core/AppFolders.h"
#include "core/Endpoints.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <mutex>

// Shared with the functions onWork() hands out, so it can outlive the syncer and a late completion
// can still ask whether the syncer exists. The mutex makes that question and the queueing of work
// one step as seen by the destructor.
struct LifetimeSyncer::Life {
    std::mutex mutex;
    bool alive = true;
};

namespace {
QString statusText(std::optional<int> status)
{
    return status ? QString::number(*status) : QStringLiteral("nil");
}

bool isSuccess(std::optional<int> status)
{
    return status && *status >= 200 && *status <= 299;
}
} // namespace

namespace {
// The account the program signed in: its token, the scope and e-mail of the identity the settings store holds.
class SignedInLifetimeAccount final : public LifetimeAccount {
public:
    SignedInLifetimeAccount(std::shared_ptr<const AccountToken> token, const UserDefaults& defaults)
        : m_token(std::move(token))
        , m_defaults(defaults)
    {
    }
    [[nodiscard]] std::optional<QString> token() const override { return m_token->token(); }
    [[nodiscard]] QString scope() const override { return currentAccountScope(m_defaults); }
    [[nodiscard]] QString email() const override { return readSetting(m_defaults, SettingsKeys::authEmail); }

private:
    std::shared_ptr<const AccountToken> m_token;
    // Held by reference: the settings store must outlive this object and the syncer that shares
    // it.
    const UserDefaults& m_defaults;
};

// The program's counters, sent under the device identifier of the settings store.
class StoredLifetimeCounters final : public LifetimeCounters {
public:
    StoredLifetimeCounters(std::shared_ptr<LifetimeStatsStore> stats, UserDefaults& defaults)
        : m_stats(std::move(stats))
        , m_defaults(defaults)
    {
    }
    [[nodiscard]] QString deviceID() const override { return LifetimeSyncer::lifetimeDeviceID(m_defaults); }
    [[nodiscard]] std::optional<LifetimeStats> snapshot() const override { return m_stats->snapshot(); }

private:
    std::shared_ptr<LifetimeStatsStore> m_stats;
    UserDefaults& m_defaults;
};
} // namespace

LifetimeSyncer::Collaborators LifetimeSyncer::Collaborators::production(std::shared_ptr<LifetimeStatsStore> stats,
    std::shared_ptr<const AccountToken> token, UserDefaults& defaults, Scheduler& scheduler)
{
    Collaborators c;
    c.transport = std::make_shared<HttpLifetimeTransport>(20);
    c.url = lifetimeStatsURL();
    c.counters = std::make_shared<StoredLifetimeCounters>(std::move(stats), defaults);
    // SignedInLifetimeAccount calls through its token pointer, so a null one is replaced before
    // the account is built.
    c.account = std::make_shared<SignedInLifetimeAccount>(
        token ? std::move(token) : std::make_shared<const NullAccountToken>(), defaults);
    c.cacheFolder = appSupportDirectory();
    c.clock = &Clock::system();
    c.scheduler = &scheduler;
    SlotAudit::check(c.slotInventory());
    return c;
}

SlotInventory LifetimeSyncer::Collaborators::slotInventory() const
{
    // A structured binding of every member: a member added to the collaborators must be named here.
    // url and cacheFolder are values, not slots.
    const auto& [transport, url, counters, account, cacheFolder, clock, scheduler] = *this;
    return SlotInventory("LifetimeSyncer::Collaborators")
        .slot("transport", transport)
        .role("counters", counters)
        .role("account", account)
        .slot("clock", clock)
        .slot("scheduler", scheduler);
}

// Clock, cache folder, counters and account are filled in when empty. Transport and scheduler are
// used as given, so the caller must set both before the first push.
LifetimeSyncer::LifetimeSyncer(Collaborators collaborators)
    : m_c(std::move(collaborators))
    , m_life(std::make_shared<Life>())
{
    if (!m_c.clock)
        m_c.clock = &Clock::system();
    if (m_c.cacheFolder.isEmpty())
        m_c.cacheFolder = appSupportDirectory();
    QStringList nulls;
    fillEmptyRole<NullLifetimeCounters>(m_c.counters, "counters", nulls);
    fillEmptyRole<NullLifetimeAccount>(m_c.account, "account", nulls);
}

// The lock waits for a completion that is just handing over work. Once alive is false, later
// completions drop theirs, so none of them reaches m_work after it is destroyed.
LifetimeSyncer::~LifetimeSyncer()
{
    std::lock_guard lock(m_life->mutex);
    m_life->alive = false;
}

// The returned function uses this only after seeing alive under the lock. The lock covers the
// queueing, not the run of fn, so fn may itself take its time or call onWork() again.
std::function<void(std::function<void()>)> LifetimeSyncer::onWork()
{
    return [this, life = m_life](std::function<void()> fn) {
        std::lock_guard lock(life->mutex);
        if (life->alive)
            m_work.async(std::move(fn));
    };
}

LifetimeSyncer::State LifetimeSyncer::state()
{
    State copy;
    m_work.sync([&] { copy = m_state; });
    return copy;
}

// Requests are merged: while a timer is set, a further call only marks the push as pending, even
// if its own delay is shorter. The longer of delay and back-off wins: with 120 s of back-off left
// a delay of 5 s becomes 120 s, and a back-off already past counts as 0.
void LifetimeSyncer::schedulePush(double delaySeconds)
{
    m_work.async([this, delaySeconds] {
        m_state.pendingPush = true;
        if (m_state.scheduled)
            return;
        m_state.scheduled = true;
        double wait = 0;
        if (m_state.retryAfter)
            wait = std::max(0.0, double(m_c.clock->now().msecsTo(*m_state.retryAfter)) / 1000.0);
        afterDelay(std::max(delaySeconds, wait));
    });
}

// Ignores both delay and back-off. It does not set pendingPush, so if this push fails, a retry
// follows only when an earlier request is still pending.
void LifetimeSyncer::pushNow()
{
    m_work.async([this] { push(); });
}

void LifetimeSyncer::afterDelay(double seconds)
{
    auto work = onWork();
    // Rounded up so a fraction of a millisecond cannot fire early: 0.0005 s becomes 1 ms. Callers
    // set scheduled first; it is cleared on the queue just before the push, so a failure inside
    // that push may set a new timer.
    m_c.scheduler->schedule(std::chrono::milliseconds(qint64(std::ceil(seconds * 1000))), [this, work] {
        work([this] {
            m_state.scheduled = false;
            push();
        });
    });
}

void LifetimeSyncer::push()
{
    // One cycle at a time: endCycle() makes up for this request when the running one has finished.
    if (m_state.running) {
        m_pushAfterCycle = true;
        return;
    }
    const auto token = m_c.account->token();
    // pendingPush stays set but no timer is started, so the next attempt comes with the next
    // schedulePush() or pushNow().
    if (!token || token->isEmpty()) {
        qv::log(QStringLiteral("lifetime-sync: non loggato, rimando"));
        return;
    }
    // Token, account and counters are taken together, so the reply can be checked against this account.
    Cycle cycle { *token, m_c.counters->deviceID(), m_c.account->scope(), m_c.account->email().toLower() };
    const std::optional<LifetimeStats> stats = m_c.counters->snapshot();
    if (!stats)
        return;
    const auto body = LifetimePayload::from(*stats, cycle.device).encode();
    if (!body)
        return;
    // Set only after the last early return above, since nothing but a reply handler clears it
    // again.
    m_state.running = true;
    auto work = onWork();
    m_c.transport->post(
        m_c.url, *body, cycle.token, [this, work, cycle](std::optional<int> status, std::optional<QString> error) {
            work([this, cycle, status, error] { handlePushReply(cycle, status, error); });
        });
}

void LifetimeSyncer::handlePushReply(const Cycle& cycle, std::optional<int> status, std::optional<QString> error)
{
    if (error || !isSuccess(status)) {
        m_state.running = false;
        noteFailure(QStringLiteral("invio (status %1)").arg(statusText(status)));
        // The failure rule retries a pending push; a request made during the cycle needs nothing more.
        m_pushAfterCycle = false;
        return;
    }
    // setQuery() replaces any query the configured URL carried, so the pull asks with the device
    // identifier alone.
    QUrl pullUrl = m_c.url;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("device"), cycle.device);
    pullUrl.setQuery(query);
    if (!pullUrl.isValid())
        pullUrl = m_c.url;
    auto work = onWork();
    m_c.transport->get(pullUrl, cycle.token,
        [this, work, cycle](std::optional<QByteArray> data, std::optional<int> status, std::optional<QString> error) {
            work([this, cycle, data, status, error] { handlePullReply(cycle, data, status, error); });
        });
}

void LifetimeSyncer::handlePullReply(
    const Cycle& cycle, std::optional<QByteArray> data, std::optional<int> status, std::optional<QString> error)
{
    m_state.running = false;
    const auto payload = (!error && isSuccess(status) && data) ? LifetimePayload::decode(*data) : std::nullopt;
    if (payload) {
        // The cache belongs to the account that asked. On a mismatch the back-off and pendingPush
        // are left as they were, and synced() is not emitted.
        if (m_c.account->scope() != cycle.scope || m_c.account->email().toLower() != cycle.email) {
            qv::log(QStringLiteral("lifetime-sync: utente cambiato durante la richiesta, risposta scartata"));
            m_pushAfterCycle = false;
            return;
        }
        m_state.failures = 0;
        m_state.retryAfter.reset();
        m_state.pendingPush = false;
        if (const auto bytes = payload->encode())
            (void)PrivateFiles::write(remoteCacheURL(cycle.scope, m_c.cacheFolder), *bytes);
        qv::log(QStringLiteral("lifetime-sync: %1 giorni dagli altri dispositivi").arg(payload->days.size()));
        Q_EMIT synced();
    } else {
        // The POST had already been accepted, so the back-off ends here too. A 2xx reply that does
        // not decode also lands in this branch, which is why the log may show a successful status.
        m_state.failures = 0;
        m_state.retryAfter.reset();
        m_state.pendingPush = false;
        qv::log(QStringLiteral("lifetime-sync: lettura fallita (status %1), resta la cache").arg(statusText(status)));
    }
    endCycle();
}

void LifetimeSyncer::endCycle()
{
    if (!m_pushAfterCycle)
        return;
    // A push asked for while this cycle ran carries newer counters: send them now.
    m_pushAfterCycle = false;
    m_state.pendingPush = true;
    // A timer that is already set will do the push, so a second one is not started.
    if (!m_state.scheduled) {
        m_state.scheduled = true;
        afterDelay(0);
    }
}

void LifetimeSyncer::noteFailure(const QString& what)
{
    m_state.failures += 1;
    // With the default limits the delays are 30, 60, 120, 240, 480 and then 900 s, as 30 * 2^5 =
    // 960 is capped. The bound of 11 keeps the power small however long the failures go on.
    const int k = std::min(m_state.failures, 11);
    const double delay = std::min(baseRetryDelay * std::pow(2.0, k - 1), maxRetryDelay);
    m_state.retryAfter = m_c.clock->now().addMSecs(qint64(delay * 1000));
    qv::log(QStringLiteral("lifetime-sync: %1 fallito (%2ª volta), invio ancora in attesa")
                .arg(what)
                .arg(m_state.failures));
    // The first six failures may set a timer; the seventh does not. The count stays until a cycle
    // gets past its POST, so a later failure stops here at once, and retryAfter still holds back
    // the next schedulePush().
    if (m_state.failures > 6) {
        qv::log(QStringLiteral("lifetime-sync: 6 tentativi a vuoto, aspetto la prossima dettatura"));
        return;
    }
    if (m_state.pendingPush && !m_state.scheduled) {
        m_state.scheduled = true;
        afterDelay(delay);
    }
}

// Returns a plain path and, for a signed-in scope, creates the folder on the way. With /data as
// the folder, "anon" gives /data/lifetime-remote.json and "u1" gives
// /data/users/u1/lifetime-remote.json.
QString LifetimeSyncer::remoteCacheURL(const QString& scope, const QString& applicationSupport)
{
    if (scope == QStringLiteral("anon"))
        return QDir(applicationSupport).filePath(QStringLiteral("lifetime-remote.json"));
    const QString folder = QDir(applicationSupport).filePath(QStringLiteral("users/") + scope);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("lifetime-remote.json"));
}

QString LifetimeSyncer::remoteCacheURL(const QString& scope)
{
    return remoteCacheURL(scope, appSupportDirectory());
}

QString LifetimeSyncer::lifetimeDeviceID(UserDefaults& defaults)
{
    if (const QString stored = readSetting(defaults, SettingsKeys::lifetimeDeviceID); !stored.isEmpty())
        return stored;
    // Stored before it is returned, so later pushes report the same device instead of a new one
    // each time.
    const QString made = QStringLiteral("mac-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    writeSetting(defaults, SettingsKeys::lifetimeDeviceID, made);
    return made;
}

// synced() is emitted on the sync queue, so Qt queues the call to context's thread, which needs a
// running event loop to receive it.
void onLifetimeFiguresChanged(
    LifetimeStatsStore* stats, LifetimeSyncer* syncer, QObject* context, const std::function<void()>& then)
{
    if (stats)
        QObject::connect(stats, &LifetimeStatsStore::changed, context, then);
    if (syncer)
        QObject::connect(syncer, &LifetimeSyncer::synced, context, then);
}
