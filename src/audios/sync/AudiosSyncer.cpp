/*
 * Runs the sync between the dictation history and the backend, and decides when a run may start
 * and for which account. A request goes from scheduleSync through arm and fire to runSync on the
 * work queue; runSync repeats runPass while new requests come in, and noteOutcome turns a failure
 * into a later retry. m_lock guards the running flags, the session number and the stored state,
 * while the timer and back-off fields belong to the work queue. Account and switch changes raise
 * m_session, so a run under way finds at its next runGuard that its context no longer holds.
 */
#include "audios/sync/AudiosSyncer.h"

#include "audios/sync/AudiosSyncerShared.h"

#include "core/SettingsKeys.h"

#include "dictation/AudioArchive.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/LogValue.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

using namespace AudiosSyncerShared;

AudiosSyncer::AudiosSyncer(Config config)
    : m_c(std::move(config))
{
    if (!m_c.clock)
        m_c.clock = &Clock::system();
    if (!m_c.scheduler)
        qv::log(QStringLiteral("audios-sync: senza scheduler, nessuna sincronizzazione a tempo né nuovo tentativo"));
    QStringList nulls;
    // After these two calls account and syncSwitch are used without a null check throughout the
    // class.
    fillEmptyRole<NullAudiosSyncAccount>(m_c.account, "account", nulls);
    fillEmptyRole<NullAudiosSyncSwitch>(m_c.syncSwitch, "syncSwitch", nulls);
    if (m_c.history)
        m_historyChanges = QObject::connect(
            m_c.history, &TranscriptionHistoryStore::changed, [this](const TranscriptionHistoryStore::Change& change) {
                // Only what was dictated, edited or deleted here is pushed: what the sync took over, and a
                // cleared history, are not.
                using Kind = TranscriptionHistoryStore::Change::Kind;
                if (!change.local || change.kind == Kind::replaced || change.kind == Kind::cleared)
                    return;
                for (const TranscriptionRecord& record : change.records)
                    noteHistoryChange(change.kind == Kind::removed, record);
            });
}

AudiosSyncer::~AudiosSyncer()
{
    // The connection has no receiver object that would end it, and its lambda holds this: left in
    // place, a later history change would call into a destroyed syncer.
    QObject::disconnect(m_historyChanges);
}

SlotInventory AudiosSyncer::Config::slotInventory() const
{
    // A structured binding of every member: a member added to the configuration must be named here.
    // baseURL and the retry and schedule settings are values, not slots.
    const auto& [transport, baseURL, account, syncSwitch, history, archive, defaults, clock, baseRetryDelay,
        maxRetryDelay, autoSchedule, scheduler, audioTools]
        = *this;
    return SlotInventory("AudiosSyncer::Config")
        .slot("transport", transport)
        .role("account", account)
        .role("syncSwitch", syncSwitch)
        .slot("history", history)
        .slot("archive", archive)
        .slot("defaults", defaults)
        .slot("clock", clock)
        .slot("scheduler", scheduler)
        .slot("audioTools", audioTools);
}

QString AudiosSyncer::outcomeText(const RunOutcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::done:
        return QStringLiteral("done");
    case Outcome::disabled:
        return QStringLiteral("disabled");
    case Outcome::signedOut:
        return QStringLiteral("signedOut");
    case Outcome::awaitingNotice:
        return QStringLiteral("awaitingNotice");
    case Outcome::switching:
        return QStringLiteral("switching");
    case Outcome::alreadyRunning:
        return QStringLiteral("alreadyRunning");
    case Outcome::stale:
        return QStringLiteral("stale");
    case Outcome::remoteWipe:
        return QStringLiteral("remoteWipe");
    case Outcome::failed:
        return QStringLiteral("failed(%1)").arg(outcome.text);
    }
    return {};
}

qint64 AudiosSyncer::nowMs() const
{
    return AudiosWire::milliseconds(now());
}

QDateTime AudiosSyncer::now() const
{
    return m_c.clock->now().toUTC();
}

QUrl AudiosSyncer::endpoint(const QString& path) const
{
    QString base = m_c.baseURL.toString();
    // Callers pass paths without a leading slash, so a base with or without a trailing one gives
    // the same URL.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base + path);
}

std::optional<QString> AudiosSyncer::validKey(const QString& id, const char* where) const
{
    // The state's maps are keyed by lower-case ids, so an id that differs only in case finds the
    // same entry.
    const QString key = id.toLower();
    if (AudiosWire::isSafeId(key))
        return key;
    qv::log(QStringLiteral("audios-sync: id non valido rifiutato (%1): %2")
                .arg(QLatin1String(where), qv::logValue(id.left(160))));
    return std::nullopt;
}

void AudiosSyncer::stateChanged()
{
    Q_EMIT syncStateChanged();
}

// MARK: scheduling

void AudiosSyncer::scheduleSync(double delaySeconds)
{
    {
        // Noted even when autoSchedule is off: the run under way then makes another pass for what
        // changed after it read its data.
        std::lock_guard guard(m_lock);
        if (m_running)
            m_rerunRequested = true;
    }
    if (!m_c.autoSchedule)
        return;
    // m_scheduled and m_retryAfter belong to the work queue, so they are read there whatever
    // thread asks. With a timer already armed the request is dropped, even if its own delay is
    // shorter.
    m_work.async([this, delaySeconds] {
        if (m_scheduled)
            return;
        double wait = std::max(0.0, delaySeconds);
        // A request cannot cut the back-off short: asked for in 1 s with the retry due in 25 s, it
        // waits 25 s. Once the retry time has passed the difference is negative and the asked
        // delay stands.
        if (m_retryAfter)
            wait = std::max(wait, double(now().msecsTo(*m_retryAfter)) / 1000.0);
        arm(wait);
    });
}

void AudiosSyncer::arm(double seconds)
{
    if (!m_c.scheduler)
        return;
    m_scheduled = true;
    // Rounded up to whole milliseconds, so 0.0004 s becomes 1 ms and not 0.
    const auto delay = std::chrono::milliseconds(qint64(std::ceil(std::max(0.0, seconds) * 1000)));
    m_c.scheduler->schedule(delay, [this, life = std::weak_ptr<const bool>(m_life)] {
        if (life.lock())
            m_work.async([this] { fire(); });
    });
}

void AudiosSyncer::fire()
{
    // Cleared before the run, so that a request made during it can arm the next timer.
    m_scheduled = false;
    if (m_shutDown)
        return;
    const RunOutcome outcome = runSync();
    // Queued instead of called, so requests made during the run take their turn first; if one of
    // them armed a timer, noteOutcome does not arm a second.
    m_work.async([this, outcome] { noteOutcome(outcome); });
}

void AudiosSyncer::drainWork()
{
    // An empty block gets its turn only after those queued before it, so waiting for it waits for
    // them.
    m_work.sync([] {});
}

void AudiosSyncer::shutdown()
{
    // From here makeRunContext and runGuard answer stale, and a timer that comes due ends in fire
    // without a run.
    m_shutDown = true;
    // The request under way ends now instead of at its time-out: quitting never waits on the network.
    m_quit->store(true);
    drainWork();
}

void AudiosSyncer::noteOutcome(const RunOutcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::done:
    case Outcome::remoteWipe:
        m_failures = 0;
        m_retryAfter.reset();
        return;
    case Outcome::failed:
        break;
    default:
        // Outcomes such as disabled, signedOut or stale say nothing about the server, so the
        // failure count and the wait stay as they were.
        return;
    }
    const int n = ++m_failures;
    // The delay doubles with the failures in a row: with the default settings 30, 60, 120, 240 and
    // 480 s, then 900 s, since the sixth would be 960. The exponent stops at 10, which keeps the
    // power small however long the failures go on.
    const double delay = std::min(m_c.baseRetryDelay * std::pow(2.0, std::min(n - 1, 10)), m_c.maxRetryDelay);
    m_retryAfter = QDateTime::currentDateTimeUtc().addMSecs(qint64(delay * 1000));
    qv::log(
        QStringLiteral("audios-sync: %1 (%2ª volta), riprovo fra %3 s").arg(outcome.text).arg(n).arg(qint64(delay)));
    // From the seventh failure in a row no retry is armed by itself; a later scheduleSync still
    // starts one, no earlier than m_retryAfter.
    if (n > 6 || m_scheduled)
        return;
    arm(delay);
}

// MARK: run context and guard

bool AudiosSyncer::isSwitching()
{
    // A switch lasts from beginIdentitySwitch to applySyncIdentity, but 30 s at most: at 29 s this
    // still answers true, at 30 s it clears the mark, so a switch that is not completed cannot
    // block the sync for good.
    if (!m_switchingSince)
        return false;
    if (m_switchingSince->secsTo(QDateTime::currentDateTimeUtc()) < 30)
        return true;
    m_switchingSince.reset();
    return false;
}

std::variant<AudiosSyncer::RunContext, RunOutcome> AudiosSyncer::makeRunContext()
{
    // The order of the checks picks the outcome reported when several apply: with the sync off and
    // nobody signed in, the answer is disabled, not signedOut.
    if (m_shutDown)
        return RunOutcome { Outcome::stale, QStringLiteral("quit") };
    if (!m_c.syncSwitch->enabled())
        return RunOutcome { Outcome::disabled, {} };
    if (!m_c.syncSwitch->consented())
        return RunOutcome { Outcome::awaitingNotice, {} };
    int session = 0;
    {
        std::lock_guard guard(m_lock);
        // Read before the account: if a switch begins between here and the token, the context
        // carries the old session number and runGuard turns it down.
        session = m_session;
        if (isSwitching())
            return RunOutcome { Outcome::switching, {} };
    }
    const auto token = m_c.account->token();
    if (!token || token->isEmpty())
        return RunOutcome { Outcome::signedOut, {} };
    return RunContext { *token, m_c.account->identity(), m_c.account->storageDir(), session };
}

std::optional<RunOutcome> AudiosSyncer::runGuard(const RunContext& context)
{
    if (m_shutDown)
        return RunOutcome { Outcome::stale, QStringLiteral("quit") };
    // An answer to the notice that was withdrawn during the run also counts as disabled here,
    // while makeRunContext tells the two apart.
    if (!m_c.syncSwitch->enabled() || !m_c.syncSwitch->consented())
        return RunOutcome { Outcome::disabled, {} };
    {
        std::lock_guard guard(m_lock);
        if (m_session != context.session || isSwitching())
            return RunOutcome { Outcome::switching, {} };
    }
    const auto token = m_c.account->token();
    // Catches an account change that did not go through m_session. A token renewed during the run
    // also ends it as stale, which counts as no failure.
    if (!token || *token != context.token || m_c.account->identity() != context.identity
        || m_c.account->storageDir() != context.dir)
        return RunOutcome { Outcome::stale, {} };
    return std::nullopt;
}

// MARK: the run

RunOutcome AudiosSyncer::runSync()
{
    auto made = makeRunContext();
    if (auto* outcome = std::get_if<RunOutcome>(&made))
        return *outcome;
    RunContext context = std::get<RunContext>(made);
    {
        std::lock_guard guard(m_lock);
        // Only one caller gets past this point at a time; another leaves a rerun request for the
        // run under way and returns at once.
        if (m_running) {
            m_rerunRequested = true;
            return { Outcome::alreadyRunning, {} };
        }
        m_running = true;
        m_rerunRequested = false;
    }
    RunOutcome outcome;
    // Repeats while requests came in during the last pass, three passes at most, so a steady
    // stream of changes cannot hold the thread. A pass that did not end in done is not repeated
    // here.
    for (int pass = 1;; ++pass) {
        outcome = runPass(context);
        if (outcome.kind != Outcome::done || pass >= 3)
            break;
        bool again = false;
        {
            std::lock_guard guard(m_lock);
            again = std::exchange(m_rerunRequested, false);
        }
        if (!again)
            break;
        // The account or the switch may have changed during the pass, so the next one gets a fresh
        // context. If none can be made the loop ends and the finished pass's outcome is returned.
        auto next = makeRunContext();
        if (!std::holds_alternative<RunContext>(next))
            break;
        context = std::get<RunContext>(next);
    }
    bool rerun = false;
    {
        std::lock_guard guard(m_lock);
        // Both flags change in one locked step: a request that still saw the run as running is
        // picked up by the exchange, and a runSync call after it starts its own run.
        m_running = false;
        rerun = std::exchange(m_rerunRequested, false);
    }
    // Serves what was asked during the third or a failed pass. It comes after m_running is
    // cleared, as scheduleSync would otherwise set the rerun flag again.
    if (rerun)
        scheduleSync(1);
    return outcome;
}

RunOutcome AudiosSyncer::runPass(const RunContext& context)
{
    const AudiosSyncStorage storage(context.dir);
    const QDateTime now = this->now();
    const std::vector<TranscriptionRecord> records = m_c.history->records();
    {
        std::lock_guard guard(m_lock);
        // Loads and saves the state without locking, so the lock is taken here. The later phases
        // run without it, since they wait on the network.
        bootstrapDirty(storage, records, now);
    }
    const RunOutcome push = pushItems(context, storage);
    // These three mean the context no longer holds, so nothing more is sent for it. A push that
    // failed does not stop the pass: the audio phases and the pull are still tried.
    if (push.kind == Outcome::disabled || push.kind == Outcome::switching || push.kind == Outcome::stale)
        return push;
    if (auto outcome = deleteRemoteAudio(context, storage))
        return *outcome;
    if (auto outcome = uploadAudio(context, storage))
        return *outcome;
    const RunOutcome pull = pullItems(context, storage);
    // The pull's trouble comes first, otherwise the push result counts: a failed push followed by
    // a good pull still returns failed and so leads to a retry.
    return pull.kind != Outcome::done ? pull : push;
}

void AudiosSyncer::pushPendingChanges(double limitSeconds)
{
    auto made = makeRunContext();
    if (!std::holds_alternative<RunContext>(made))
        return;
    const RunContext context = std::get<RunContext>(made);
    {
        std::lock_guard guard(m_lock);
        // With a run under way nothing is pushed here and the call returns at once, having only
        // asked that run for another pass.
        if (m_running) {
            m_rerunRequested = true;
            return;
        }
        m_running = true;
        m_rerunRequested = false;
    }
    const CancelFlag cancel = makeCancelFlag();
    // Runs on its own thread so that this one can watch the time limit; context and flag are
    // copied into the lambda.
    auto pushed = std::async(std::launch::async,
        [this, context, cancel] { (void)pushItems(context, AudiosSyncStorage(context.dir), cancel); });
    const auto limit = std::chrono::milliseconds(qint64(std::max(0.0, limitSeconds) * 1000));
    if (pushed.wait_for(limit) != std::future_status::ready)
        cancel->store(true);
    // Waits even after cancelling: the push uses this object, and m_running must not be cleared
    // while it is still at work.
    pushed.wait();
    std::lock_guard guard(m_lock);
    m_running = false;
    m_rerunRequested = false;
}

void AudiosSyncer::editState(const AudiosSyncStorage& storage, const std::function<void(AudiosSyncState&)>& edit)
{
    // edit runs with the lock held and the mutex is not recursive, so it must not call
    // scheduleSync, editState or anything else that takes m_lock.
    std::lock_guard guard(m_lock);
    AudiosSyncState state = storage.loadState();
    edit(state);
    storage.saveState(state);
}

// MARK: hooks

void AudiosSyncer::noteHistoryChange(bool removal, const TranscriptionRecord& record)
{
    const QString key = record.id.toLower();
    const qint64 createdAt = AudiosWire::milliseconds(record.timestamp);
    const qint64 time = record.updatedAtMs.value_or(createdAt);
    // A removal must be newer than the record's last change, even with the clock behind: last
    // changed at 5000 with the clock at 4000, it is stamped 5001.
    const qint64 updatedAt = removal ? std::max(nowMs(), time + 1) : time;
    editState(AudiosSyncStorage(m_c.account->storageDir()), [&](AudiosSyncState& state) {
        // Replaces an earlier entry for the same id, so several edits before a run leave just the
        // latest.
        state.dirty.insert(
            key, { QStringLiteral("dictation"), updatedAt, createdAt, removal, std::nullopt, std::nullopt });
        if (removal) {
            state.needsAudio.remove(key);
            state.audioDeletes.remove(key);
        }
    });
    scheduleSync(1);
}

void AudiosSyncer::noteArchiveAudioDeleted(const QString& recordId)
{
    // The creation time comes from the history record, so a recording whose record is already gone
    // from the history is not noted.
    const auto found = m_c.history->find(recordId);
    if (!found)
        return;
    const QString key = found->id.toLower();
    editState(AudiosSyncStorage(m_c.account->storageDir()), [&](AudiosSyncState& state) {
        state.audioDeletes.insert(key, AudiosWire::milliseconds(found->timestamp));
        // An upload still wanted for this recording is dropped, as its file is gone.
        state.needsAudio.remove(key);
    });
    scheduleSync(1);
}

// MARK: bootstrap

void AudiosSyncer::bootstrapDirty(
    const AudiosSyncStorage& storage, const std::vector<TranscriptionRecord>& records, const QDateTime& now)
{
    // The caller holds m_lock. Marks the recent history for pushing once per stored state;
    // switchSync clears the flag to have it done again.
    AudiosSyncState state = storage.loadState();
    if (state.bootstrapped)
        return;
    const qint64 cutoff = AudiosWire::milliseconds(now) - kLookBackMs;
    for (const TranscriptionRecord& record : records) {
        const qint64 created = AudiosWire::milliseconds(record.timestamp);
        const QString key = record.id.toLower();
        // A record created exactly at the cutoff is still taken. An entry already there is kept,
        // since it may be a removal or a newer change that this one would overwrite.
        if (created < cutoff || state.dirty.contains(key))
            continue;
        state.dirty.insert(key,
            { QStringLiteral("dictation"), record.updatedAtMs.value_or(created), created, false, std::nullopt,
                std::nullopt });
    }
    state.bootstrapped = true;
    storage.saveState(state);
}

// MARK: identity, switch and wipe

void AudiosSyncer::beginIdentitySwitch()
{
    {
        std::lock_guard guard(m_lock);
        // Contexts handed out before now fail their next guard, and m_switchingSince keeps new
        // ones from being made until the new account is applied.
        ++m_session;
        m_switchingSince = QDateTime::currentDateTimeUtc();
    }
    stateChanged();
}

void AudiosSyncer::applySyncIdentity(bool scheduleRun)
{
    {
        std::lock_guard guard(m_lock);
        ++m_session;
        m_switchingSince.reset();
    }
    const QString identity = m_c.account->identity();
    const QString dir = m_c.account->storageDir();
    UserDefaults& defaults = *m_c.defaults;
    // With no identity stored yet there is no previous account, so nothing is wiped the first
    // time.
    if (storedValue(defaults, SettingsKeys::audiosSyncLastIdentity)
        && readSetting(defaults, SettingsKeys::audiosSyncLastIdentity) != identity) {
        // What the previous identity had not sent yet stays in its own folder: only its imports cache
        // and downloaded audio go, so it is pushed when that account signs in here again.
        {
            std::lock_guard guard(m_lock);
            const QString lastDir = readSetting(defaults, SettingsKeys::audiosSyncLastDir);
            for (const QString& folder : { lastDir, dir }) {
                if (folder.isEmpty())
                    continue;
                const AudiosSyncStorage storage(folder);
                // Read before the wipe, which is followed by writing back only the two lists of
                // unsent changes; the rest of the state starts from its defaults. If both folders
                // are the same, the second round repeats this with the same result.
                const AudiosSyncState previous = storage.loadState();
                storage.wipe();
                if (!previous.dirty.isEmpty() || !previous.audioDeletes.isEmpty()) {
                    AudiosSyncState kept;
                    kept.dirty = previous.dirty;
                    kept.audioDeletes = previous.audioDeletes;
                    storage.saveState(kept);
                }
            }
        }
        // Queued before the scheduleSync below, so that request no longer sees the previous
        // account's back-off.
        m_work.async([this] {
            m_failures = 0;
            m_retryAfter.reset();
        });
        Q_EMIT synced();
    }
    writeSetting(defaults, SettingsKeys::audiosSyncLastIdentity, identity);
    writeSetting(defaults, SettingsKeys::audiosSyncLastDir, dir);
    if (scheduleRun)
        scheduleSync(0);
    stateChanged();
}

void AudiosSyncer::switchSync(bool on)
{
    {
        std::lock_guard guard(m_lock);
        // Raised for on and off alike, so a run that began before the change stops at its next
        // guard. The switch's own value is not written here.
        ++m_session;
    }
    if (on) {
        writeSetting(*m_c.defaults, SettingsKeys::audiosSyncIntroAnswered, true);
        writeSetting(*m_c.defaults, SettingsKeys::audiosSyncRemoteWipeOff, false);
        // The next pass then goes over the recent records again and adds those that have no entry
        // yet.
        editState(
            AudiosSyncStorage(m_c.account->storageDir()), [](AudiosSyncState& state) { state.bootstrapped = false; });
        scheduleSync(0);
    }
    stateChanged();
}

bool AudiosSyncer::wipeRemoteAudios()
{
    if (!m_c.syncSwitch->consented())
        return false;
    const auto token = m_c.account->token();
    if (!token || token->isEmpty())
        return false;
    const QString identity = m_c.account->identity();
    const QString dir = m_c.account->storageDir();
    const bool wasOn = m_c.syncSwitch->enabled();
    {
        std::lock_guard guard(m_lock);
        // The new session and the switch turned off both come before the request, so a run under
        // way stops at its guard and no new one starts while the server deletes.
        ++m_session;
    }
    m_c.syncSwitch->setEnabled(false);
    stateChanged();
    const AudiosHTTPResponse response = m_c.transport->send({ "POST", endpoint(QStringLiteral("api/audios/wipe")),
        *token, QByteArrayLiteral("{}"), QByteArrayLiteral("application/json"), m_c.account->deviceID() });
    const auto tokenNow = m_c.account->token();
    // The reply may arrive after an account change; the local folder is then left alone, as the
    // wipe was for the account read at the start.
    if (response.succeeded() && tokenNow == token && m_c.account->identity() == identity
        && m_c.account->storageDir() == dir) {
        {
            std::lock_guard guard(m_lock);
            const AudiosSyncStorage storage(dir);
            storage.wipe();
            AudiosSyncState reset;
            // Without this the next run would mark the recent history as dirty and send it back to
            // the account just emptied. After a successful wipe the switch stays off.
            reset.bootstrapped = true;
            storage.saveState(reset);
        }
        writeSetting(*m_c.defaults, SettingsKeys::audiosSyncRemoteWipeOff, false);
        Q_EMIT synced();
        return true;
    }
    // A failed wipe puts the switch back only if it was on and the same token is still in use, so
    // another account's choice is not changed.
    if (wasOn && tokenNow == token) {
        m_c.syncSwitch->setEnabled(true);
        stateChanged();
    }
    return false;
}
