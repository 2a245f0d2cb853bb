/*
 * Keeps a socket open that announces changes to the audios and turns the announcements into pulls
 * on the sync role. connectLive is the entry: it compares the current gate with the one in use,
 * then opens a socket, waits out a cooldown or stops. Socket events and timer blocks come back
 * through handleLiveEvent and arm, both under the recursive m_lock, and m_generation tells the
 * current socket's events from those of earlier ones. Until the server says hello, a poll timer
 * pulls instead.
 */
#include "audios/live/AudiosLive.h"

#include "audios/live/AudiosLiveSync.h"
#include "core/Endpoints.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// 75 s without a message spans at least two pings, sent 30 s apart, so one lost answer does not
// cut the connection.
constexpr int watchdogSeconds = 75;
constexpr int pingSeconds = 30;
constexpr int stableSeconds = 60;
constexpr double pullDelaySeconds = 0.3;
constexpr int pollSeconds = 60;
constexpr double maxBackoffSeconds = 60;

struct LiveMessage {
    QString type;
    std::optional<qint64> rev;
    std::optional<qint64> epoch;
    std::optional<QString> device;
};

// A JSON object with a string "type"; rev and epoch integers, device a string, null as absent; else none.
std::optional<LiveMessage> decodeMessage(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    if (!o.value(QStringLiteral("type")).isString())
        return std::nullopt;
    LiveMessage message { o.value(QStringLiteral("type")).toString(), {}, {}, {} };
    for (const auto& [key, field] : { std::pair { "rev", &message.rev }, std::pair { "epoch", &message.epoch } }) {
        const QJsonValue value = o.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            continue;
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::floor(number) || std::abs(number) > 9.0e15)
            return std::nullopt;
        *field = qint64(number);
    }
    const QJsonValue device = o.value(QStringLiteral("device"));
    if (device.isString())
        message.device = device.toString();
    else if (!device.isUndefined() && !device.isNull())
        return std::nullopt;
    return message;
}

// No earlier gate counts as different.
bool differs(const std::optional<AudiosLiveGate>& a, const AudiosLiveGate& b)
{
    return !a || a->token != b.token || a->identity != b.identity;
}

} // namespace

std::shared_ptr<AudiosLive> AudiosLive::make(Config config)
{
    return std::shared_ptr<AudiosLive>(new AudiosLive(std::move(config)));
}

SlotInventory AudiosLive::Config::slotInventory() const
{
    // A structured binding of every member: a slot added to the configuration must be named here.
    const auto& [factory, scheduler, url, sync, device, clock] = *this;
    return SlotInventory("AudiosLive")
        .slot("factory", factory)
        .slot("scheduler", scheduler)
        .slot("url", !url.isEmpty())
        .role("sync", sync)
        .slot("device", !device.isEmpty())
        .slot("clock", clock);
}

// The other methods use sync and clock without a null check, so empty ones are filled here.
// factory and scheduler get no replacement and must be set by the caller.
AudiosLive::AudiosLive(Config config)
    : m_c(std::move(config))
{
    QStringList absent;
    fillEmptyRole<NullAudiosLiveSync>(m_c.sync, "sync", absent);
    if (!m_c.clock)
        m_c.clock = &Clock::system();
}

// No lock is needed: once destruction has begun, the weak pointers held by timers and socket
// callbacks no longer lock, so those callbacks return early.
AudiosLive::~AudiosLive()
{
    if (m_connection)
        m_connection->close();
    for (Slot* slot : { &m_stableTimer, &m_reconnectTimer, &m_pingTimer, &m_watchdogTimer, &m_pullTimer, &m_pollTimer })
        clear(*slot);
}

// True as soon as a socket has been requested, before the server has answered; isGreeted waits for
// its hello.
bool AudiosLive::isConnected() const
{
    std::lock_guard guard(m_lock);
    return m_connection != nullptr;
}

bool AudiosLive::isGreeted() const
{
    std::lock_guard guard(m_lock);
    return m_greeted;
}

double AudiosLive::backoff() const
{
    std::lock_guard guard(m_lock);
    return m_backoff;
}

bool AudiosLive::isBlocked() const
{
    std::lock_guard guard(m_lock);
    return m_blockedUntilRelaunch;
}

bool AudiosLive::isPolling() const
{
    std::lock_guard guard(m_lock);
    return m_pollTimer.timer != nullptr;
}

// A timer's block runs only while its slot still holds it: one replaced or cleared meanwhile does nothing,
// even when its queue had already taken it. A block that answers true asks for a pull, made unlocked.
void AudiosLive::arm(Slot& slot, double seconds, std::function<bool()> fired)
{
    clear(slot);
    // If a slot armed as 7 is armed again as 8, the block of 7 finds 8 in the slot and returns.
    const quint64 serial = ++m_serials;
    slot.serial = serial;
    const std::weak_ptr<AudiosLive> weak = weak_from_this();
    slot.timer = m_c.scheduler->schedule(seconds, [weak, &slot, serial, fired = std::move(fired)] {
        // slot refers to a member of this object, so it may be touched only once self is held.
        // self is also declared before held, so the mutex is released before a last reference
        // could destroy it.
        const std::shared_ptr<AudiosLive> self = weak.lock();
        if (!self)
            return;
        std::unique_lock held(self->m_lock);
        if (slot.serial != serial || !slot.timer)
            return;
        if (fired())
            self->pullOutsideLock(held);
    });
}

// Works on an empty slot too. The caller holds m_lock, except in the destructor.
void AudiosLive::clear(Slot& slot)
{
    if (slot.timer)
        slot.timer->cancel();
    slot.timer.reset();
    slot.serial = 0;
}

// held must be this thread's only hold on the recursive mutex, since one unlock undoes just one
// level. Pulling unlocked keeps other threads from waiting on m_lock for as long as the pull
// takes.
void AudiosLive::pullOutsideLock(std::unique_lock<std::recursive_mutex>& held)
{
    held.unlock();
    m_c.sync->pull();
}

// May be called repeatedly: with an unchanged gate, an open socket or a pending reconnect is left
// as it is.
void AudiosLive::connectLive()
{
    std::lock_guard guard(m_lock);
    const std::optional<AudiosLiveGate> gate = m_c.sync->gate();
    if (!gate) {
        stopLive();
        return;
    }
    if (m_connectedGate && differs(m_connectedGate, *gate)) {
        teardownLive();
        clear(m_reconnectTimer);
        m_backoff = 1;
    }
    if (!m_connection && !m_reconnectTimer.timer && !m_blockedUntilRelaunch) {
        const QDateTime now = m_c.clock->now();
        // stopLive cancels the reconnect timer but keeps m_cooldownUntil, so signing out and in
        // again lands here and waits only for the remainder: with 250 s left of 900, the timer is
        // armed for 250.
        if (m_cooldownUntil && now < *m_cooldownUntil) {
            arm(m_reconnectTimer, double(now.msecsTo(*m_cooldownUntil)) / 1000.0, [this] {
                // The slot must be emptied first, because connectLive takes a filled one as a
                // reconnect still pending and would open nothing.
                clear(m_reconnectTimer);
                connectLive();
                return false;
            });
            updatePollFallback();
            return;
        }
        m_cooldownUntil.reset();
        m_cooldownClearsOnStateChange = false;
        openLive(*gate);
    }
    updatePollFallback();
}

void AudiosLive::syncStateChanged()
{
    std::lock_guard guard(m_lock);
    // Only cooldowns started with clearsOnStateChange end early; those after a 429 or 503 run
    // their full time. The timer goes too, or connectLive would keep waiting for it.
    if (m_cooldownClearsOnStateChange) {
        m_cooldownUntil.reset();
        m_cooldownClearsOnStateChange = false;
        clear(m_reconnectTimer);
    }
    connectLive();
}

// Expects m_lock to be held. A cooldown or a block outlasts this, so stopping and starting again
// does not get past either.
void AudiosLive::stopLive()
{
    teardownLive();
    clear(m_reconnectTimer);
    clear(m_pullTimer);
    clear(m_pollTimer);
    m_backoff = 1;
}

void AudiosLive::shutdown()
{
    std::lock_guard guard(m_lock);
    // Raised before stopping, and not lowered by any method here, so later connectLive calls open
    // no socket.
    m_blockedUntilRelaunch = true;
    stopLive();
}

void AudiosLive::openLive(const AudiosLiveGate& gate)
{
    const int generation = ++m_generation;
    m_connectedGate = gate;
    m_greeted = false;
    const std::weak_ptr<AudiosLive> weak = weak_from_this();
    // The callback holds only a weak pointer, so the socket does not keep this object alive. An
    // event from another thread waits on m_lock, held by connectLive, until m_connection is
    // assigned.
    m_connection
        = m_c.factory->open(m_c.url, gate.token, m_c.device, [weak, generation](const AudiosSocketEvent& event) {
              if (const std::shared_ptr<AudiosLive> self = weak.lock())
                  self->handleLiveEvent(event, generation);
          });
    armWatchdog(generation);
    armPing(generation);
    // The backoff returns to 1 only after 60 s on the same socket. One that opens and soon drops
    // again keeps lengthening the wait instead of retrying every second.
    arm(m_stableTimer, stableSeconds, [this, generation] {
        clear(m_stableTimer);
        if (generation == m_generation && m_connection)
            m_backoff = 1;
        return false;
    });
}

void AudiosLive::armWatchdog(int generation)
{
    arm(m_watchdogTimer, watchdogSeconds, [this, generation] {
        clear(m_watchdogTimer);
        if (generation != m_generation || !m_connection)
            return false;
        qv::log(QStringLiteral("audios-live: nessun messaggio da 75 s, riconnetto"));
        // Teardown comes first because it lowers m_greeted, which updatePollFallback reads to
        // decide whether polling should start.
        teardownLive();
        scheduleLiveReconnect();
        updatePollFallback();
        return false;
    });
}

void AudiosLive::armPing(int generation)
{
    arm(m_pingTimer, pingSeconds, [this, generation] {
        clear(m_pingTimer);
        if (generation != m_generation || !m_connection)
            return false;
        m_connection->send(QStringLiteral("ping"));
        armPing(generation);
        return false;
    });
}

// The generation rises before close, so a closed event reported from within that call is already
// stale. The reconnect, pull and poll timers and the backoff stay as they are, for the caller to
// decide.
void AudiosLive::teardownLive()
{
    ++m_generation;
    if (m_connection)
        m_connection->close();
    m_connection.reset();
    m_connectedGate.reset();
    m_greeted = false;
    clear(m_pingTimer);
    clear(m_watchdogTimer);
    clear(m_stableTimer);
}

void AudiosLive::handleLiveEvent(const AudiosSocketEvent& event, int generation)
{
    std::lock_guard guard(m_lock);
    if (generation != m_generation || !m_connection)
        return;
    // An account change shows on any event of the old socket, whatever its kind.
    const std::optional<AudiosLiveGate> gate = m_c.sync->gate();
    if (!gate || differs(m_connectedGate, *gate)) {
        teardownLive();
        // Another account or token starts afresh, as a state change would.
        if (gate) {
            // teardownLive has just reset m_connectedGate, so connectLive can no longer notice the
            // change itself; the pending timer and backoff have to be reset here.
            clear(m_reconnectTimer);
            m_backoff = 1;
        }
        connectLive();
        return;
    }
    switch (event.kind) {
    case AudiosSocketEvent::Kind::opened:
        return;
    case AudiosSocketEvent::Kind::message:
        handleMessage(event.text, generation);
        return;
    case AudiosSocketEvent::Kind::closed:
        handleClosed(event);
        return;
    }
}

void AudiosLive::handleMessage(const QString& text, int generation)
{
    armWatchdog(generation); // any text is a sign of life
    if (text == u"pong")
        return;
    const std::optional<LiveMessage> message = decodeMessage(text);
    if (!message)
        return;
    if (message->type == u"hello") {
        m_greeted = true;
        clear(m_pollTimer);
        // The greeting is checked like a change, so whatever was missed while disconnected is
        // pulled now.
        noteLiveRevision(message->rev, message->epoch);
    } else if (message->type == u"changed") {
        // This device's own change comes back as an echo: nothing new to pull.
        if (message->device && !m_c.device.isEmpty() && *message->device == m_c.device)
            return;
        noteLiveRevision(message->rev, message->epoch);
    }
}

// An ending leads to a retry with backoff, a fixed cooldown or a block until relaunch. The HTTP
// status is looked at before the close code, and a connection that ended without a code is simply
// retried.
void AudiosLive::handleClosed(const AudiosSocketEvent& event)
{
    teardownLive();
    if (event.status == 429) {
        qv::log(QStringLiteral("audios-live: troppe connessioni (429), riprovo fra 10 min"));
        startLiveCooldown(600, false);
    } else if (event.status == 503) {
        qv::log(QStringLiteral("audios-live: budget live finito, niente socket per 15 min"));
        startLiveCooldown(900, false);
    } else if (!event.closeCode) {
        scheduleLiveReconnect();
    } else if (*event.closeCode == 4000 || *event.closeCode == 4001) {
        qv::log(QStringLiteral("audios-live: socket chiuso dal server (%1), niente riconnessione per 15 min")
                    .arg(*event.closeCode));
        // true lets syncStateChanged cut this wait short.
        startLiveCooldown(900, true);
    } else if (*event.closeCode == 1008) {
        qv::log(QStringLiteral("audios-live: chiuso con 1008, niente socket fino al prossimo avvio"));
        m_blockedUntilRelaunch = true;
        clear(m_reconnectTimer);
    } else {
        scheduleLiveReconnect();
    }
    updatePollFallback();
}

void AudiosLive::noteLiveRevision(std::optional<qint64> rev, std::optional<qint64> epoch)
{
    const auto [cursor, storedEpoch] = m_c.sync->cursorEpoch();
    // With the cursor at 10, rev 12 pulls and rev 10 does not; a missing rev counts as 0. An epoch
    // that differs from the stored one pulls even when rev is lower.
    const bool newer = rev.value_or(0) > cursor || (epoch && storedEpoch && *epoch != *storedEpoch);
    if (!newer || m_pullTimer.timer)
        return;
    // Announcements within the delay collapse into one pull.
    arm(m_pullTimer, pullDelaySeconds, [this] {
        // The slot is freed before the pull, so an announcement arriving during it can arm
        // another. The gate is asked again because the account may have gone within the 0.3 s.
        clear(m_pullTimer);
        return m_c.sync->gate().has_value();
    });
}

void AudiosLive::updatePollFallback()
{
    if (!m_greeted && m_c.sync->gate()) {
        // A running timer is left alone: restarting it at every failed reconnect would keep
        // pushing the next poll back.
        if (!m_pollTimer.timer)
            arm(m_pollTimer, pollSeconds, [this] {
                clear(m_pollTimer);
                if (m_greeted || !m_c.sync->gate())
                    return false;
                // Arms the next round before asking for this pull, which works only because the
                // slot was cleared above.
                updatePollFallback();
                return true;
            });
        return;
    }
    clear(m_pollTimer);
}

void AudiosLive::scheduleLiveReconnect()
{
    // Starting from 1, the waits are 1, 2, 4, 8, 16, 32 and then 60 s each time.
    const double delay = m_backoff;
    m_backoff = std::min(2 * m_backoff, maxBackoffSeconds);
    arm(m_reconnectTimer, delay, [this] {
        clear(m_reconnectTimer);
        connectLive();
        return false;
    });
}

void AudiosLive::startLiveCooldown(int seconds, bool clearsOnStateChange)
{
    // The end is stored as a time besides the timer, so it survives the timer being cancelled.
    m_cooldownUntil = m_c.clock->now().addSecs(seconds);
    m_cooldownClearsOnStateChange = clearsOnStateChange;
    arm(m_reconnectTimer, seconds, [this] {
        clear(m_reconnectTimer);
        connectLive();
        return false;
    });
}

QUrl audiosLiveURL()
{
    // Worked out once per process; later changes to the environment variable have no effect.
    static const QUrl url = [] {
        const QString text = qEnvironmentVariable("QUENVALE_LIVE_URL").trimmed();
        if (!text.isEmpty()) {
            const QUrl candidate(text, QUrl::StrictMode);
            // The rule of the run-time bases: secure anywhere, plain only to loopback.
            QUrl asHttp = candidate;
            // The shared check judges http and https addresses, so the socket schemes are
            // translated for it alone and candidate is returned unchanged. Any other scheme, https
            // included, is presented as none.
            asHttp.setScheme(candidate.scheme() == u"wss" ? QStringLiteral("https")
                    : candidate.scheme() == u"ws"         ? QStringLiteral("http")
                                                          : QStringLiteral("none"));
            QString refusal;
            if (acceptedBaseOverride(asHttp.toString(), &refusal))
                return candidate;
            qv::log(QStringLiteral("endpoint: QUENVALE_LIVE_URL=%1 ignorato (%2)").arg(text, refusal));
        }
        QUrl live = apiBaseURL();
        QString path = live.path();
        // Avoids a double slash: a base path of "/v1/" gives "/v1/api/audios/live".
        if (path.endsWith(u'/'))
            path.chop(1);
        live.setPath(path + QStringLiteral("/api/audios/live"));
        live.setScheme(live.scheme() == u"http" ? QStringLiteral("ws") : QStringLiteral("wss"));
        return live;
    }();
    return url;
}
