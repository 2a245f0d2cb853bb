#include "audios/sync/AudiosSyncer.h"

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

namespace {

using Outcome = AudiosSyncer::Outcome;
using RunOutcome = AudiosSyncer::RunOutcome;

constexpr qint64 kLookBackMs = qint64(7776000) * 1000;
constexpr qint64 kPushBudget = 700000;
constexpr int kPushBatchItems = 100;
constexpr qint64 kMaxUploadBytes = 26214400;
constexpr int kPullLimit = 200;
constexpr int kMaxPullPages = 50;
constexpr int kPlayableBitRate = 64000;

RunOutcome failed(const QString& text)
{
    return { Outcome::failed, text };
}

QString statusText(const AudiosHTTPResponse& response)
{
    return response.status ? QString::number(*response.status) : QStringLiteral("nil");
}

} // namespace

AudiosSyncer::AudiosSyncer(Config config)
    : m_c(std::move(config))
{
    if (!m_c.clock)
        m_c.clock = &Clock::system();
    if (!m_c.scheduler)
        m_c.scheduler = &Scheduler::main();
    QStringList nulls;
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
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base + path);
}

std::optional<QString> AudiosSyncer::validKey(const QString& id, const char* where) const
{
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
        std::lock_guard guard(m_lock);
        if (m_running)
            m_rerunRequested = true;
    }
    if (!m_c.autoSchedule)
        return;
    m_work.async([this, delaySeconds] {
        if (m_scheduled)
            return;
        double wait = std::max(0.0, delaySeconds);
        if (m_retryAfter)
            wait = std::max(wait, double(now().msecsTo(*m_retryAfter)) / 1000.0);
        arm(wait);
    });
}

void AudiosSyncer::arm(double seconds)
{
    m_scheduled = true;
    const auto delay = std::chrono::milliseconds(qint64(std::ceil(std::max(0.0, seconds) * 1000)));
    m_c.scheduler->schedule(delay, [this, life = std::weak_ptr<const bool>(m_life)] {
        if (life.lock())
            m_work.async([this] { fire(); });
    });
}

void AudiosSyncer::fire()
{
    m_scheduled = false;
    if (m_shutDown)
        return;
    const RunOutcome outcome = runSync();
    m_work.async([this, outcome] { noteOutcome(outcome); });
}

void AudiosSyncer::drainWork()
{
    m_work.sync([] {});
}

void AudiosSyncer::shutdown()
{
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
        return;
    }
    const int n = ++m_failures;
    const double delay = std::min(m_c.baseRetryDelay * std::pow(2.0, std::min(n - 1, 10)), m_c.maxRetryDelay);
    m_retryAfter = QDateTime::currentDateTimeUtc().addMSecs(qint64(delay * 1000));
    qv::log(
        QStringLiteral("audios-sync: %1 (%2ª volta), riprovo fra %3 s").arg(outcome.text).arg(n).arg(qint64(delay)));
    if (n > 6 || m_scheduled)
        return;
    arm(delay);
}

// MARK: run context and guard

bool AudiosSyncer::isSwitching()
{
    if (!m_switchingSince)
        return false;
    if (m_switchingSince->secsTo(QDateTime::currentDateTimeUtc()) < 30)
        return true;
    m_switchingSince.reset();
    return false;
}

std::variant<AudiosSyncer::RunContext, RunOutcome> AudiosSyncer::makeRunContext()
{
    if (m_shutDown)
        return RunOutcome { Outcome::stale, QStringLiteral("quit") };
    if (!m_c.syncSwitch->enabled())
        return RunOutcome { Outcome::disabled, {} };
    if (!m_c.syncSwitch->consented())
        return RunOutcome { Outcome::awaitingNotice, {} };
    int session = 0;
    {
        std::lock_guard guard(m_lock);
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
    if (!m_c.syncSwitch->enabled() || !m_c.syncSwitch->consented())
        return RunOutcome { Outcome::disabled, {} };
    {
        std::lock_guard guard(m_lock);
        if (m_session != context.session || isSwitching())
            return RunOutcome { Outcome::switching, {} };
    }
    const auto token = m_c.account->token();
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
        if (m_running) {
            m_rerunRequested = true;
            return { Outcome::alreadyRunning, {} };
        }
        m_running = true;
        m_rerunRequested = false;
    }
    RunOutcome outcome;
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
        auto next = makeRunContext();
        if (!std::holds_alternative<RunContext>(next))
            break;
        context = std::get<RunContext>(next);
    }
    bool rerun = false;
    {
        std::lock_guard guard(m_lock);
        m_running = false;
        rerun = std::exchange(m_rerunRequested, false);
    }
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
        bootstrapDirty(storage, records, now);
    }
    const RunOutcome push = pushItems(context, storage);
    if (push.kind == Outcome::disabled || push.kind == Outcome::switching || push.kind == Outcome::stale)
        return push;
    if (auto outcome = deleteRemoteAudio(context, storage))
        return *outcome;
    if (auto outcome = uploadAudio(context, storage))
        return *outcome;
    const RunOutcome pull = pullItems(context, storage);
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
        if (m_running) {
            m_rerunRequested = true;
            return;
        }
        m_running = true;
        m_rerunRequested = false;
    }
    const CancelFlag cancel = makeCancelFlag();
    auto pushed = std::async(std::launch::async,
        [this, context, cancel] { (void)pushItems(context, AudiosSyncStorage(context.dir), cancel); });
    const auto limit = std::chrono::milliseconds(qint64(std::max(0.0, limitSeconds) * 1000));
    if (pushed.wait_for(limit) != std::future_status::ready)
        cancel->store(true);
    pushed.wait();
    std::lock_guard guard(m_lock);
    m_running = false;
    m_rerunRequested = false;
}

void AudiosSyncer::editState(const AudiosSyncStorage& storage, const std::function<void(AudiosSyncState&)>& edit)
{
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
    const qint64 updatedAt = removal ? std::max(nowMs(), time + 1) : time;
    editState(AudiosSyncStorage(m_c.account->storageDir()), [&](AudiosSyncState& state) {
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
    const auto found = m_c.history->find(recordId);
    if (!found)
        return;
    const QString key = found->id.toLower();
    editState(AudiosSyncStorage(m_c.account->storageDir()), [&](AudiosSyncState& state) {
        state.audioDeletes.insert(key, AudiosWire::milliseconds(found->timestamp));
        state.needsAudio.remove(key);
    });
    scheduleSync(1);
}

// MARK: bootstrap and push

void AudiosSyncer::bootstrapDirty(
    const AudiosSyncStorage& storage, const std::vector<TranscriptionRecord>& records, const QDateTime& now)
{
    AudiosSyncState state = storage.loadState();
    if (state.bootstrapped)
        return;
    const qint64 cutoff = AudiosWire::milliseconds(now) - kLookBackMs;
    for (const TranscriptionRecord& record : records) {
        const qint64 created = AudiosWire::milliseconds(record.timestamp);
        const QString key = record.id.toLower();
        if (created < cutoff || state.dirty.contains(key))
            continue;
        state.dirty.insert(key,
            { QStringLiteral("dictation"), record.updatedAtMs.value_or(created), created, false, std::nullopt,
                std::nullopt });
    }
    state.bootstrapped = true;
    storage.saveState(state);
}

void AudiosSyncer::settlePushOutcome(const AudiosSyncStorage& storage, const QMap<QString, AudiosDirtyEntry>& settled,
    const QSet<QString>& noLongerNeeded, const QMap<QString, qint64>& needed)
{
    AudiosSyncState state = storage.loadState();
    for (auto it = settled.begin(); it != settled.end(); ++it) {
        const auto stored = state.dirty.constFind(it.key());
        if (stored != state.dirty.constEnd() && *stored == *it)
            state.dirty.remove(it.key());
    }
    for (const QString& id : noLongerNeeded)
        state.needsAudio.remove(id);
    for (auto it = needed.begin(); it != needed.end(); ++it)
        if (!state.audioDeletes.contains(it.key()))
            state.needsAudio.insert(it.key(), it.value());
    storage.saveState(state);
}

RunOutcome AudiosSyncer::pushItems(
    const RunContext& context, const AudiosSyncStorage& storage, const CancelFlag& cancel)
{
    AudiosSyncState state;
    QMap<QString, AudioItemWire> imports;
    {
        std::lock_guard guard(m_lock);
        state = storage.loadState();
        imports = currentImports(storage);
    }
    if (state.dirty.isEmpty())
        return { Outcome::done, {} };
    const QString device = m_c.account->deviceID();
    const qint64 cutoff = nowMs() - kLookBackMs;
    std::vector<std::pair<QString, AudiosDirtyEntry>> entries;
    for (auto it = state.dirty.begin(); it != state.dirty.end(); ++it)
        entries.emplace_back(it.key(), it.value());
    std::stable_sort(entries.begin(), entries.end(),
        [](const auto& a, const auto& b) { return a.second.updatedAt < b.second.updatedAt; });

    QMap<QString, AudiosDirtyEntry> dropped;
    std::vector<AudioItemWire> items;
    for (const auto& [key, entry] : entries) {
        std::optional<AudioItemWire> item;
        if (entry.createdAt < cutoff) {
        } else if (entry.deleted) {
            item = AudioItemWire::tombstone(
                key, entry.kind, entry.createdAt, entry.updatedAt, entry.device, entry.platform, device);
        } else if (entry.kind == QLatin1String("dictation")) {
            if (const auto record = m_c.history->find(key)) {
                item = AudioItemWire::fromRecord(*record, device);
                item->updated_at = std::max(item->updated_at, entry.updatedAt);
            }
        } else if (entry.kind == QLatin1String("import") && imports.contains(key)) {
            item = imports.value(key);
            item->updated_at = std::max(item->updated_at, entry.updatedAt);
        }
        if (!item) {
            dropped.insert(key, entry);
            continue;
        }
        auto fitted = fitPushItem(*item, device, kPushBudget);
        if (!fitted) {
            qv::log(QStringLiteral("audios-sync: %1 troppo grande anche senza grezzo/AI, scartato").arg(key));
            dropped.insert(key, entry);
            continue;
        }
        items.push_back(std::move(*fitted));
    }
    if (!dropped.isEmpty()) {
        if (auto refused = runGuard(context))
            return *refused;
        std::lock_guard guard(m_lock);
        settlePushOutcome(storage, dropped, {}, {});
    }

    std::optional<QString> remembered;
    for (const auto& batch : batchPushItems(items, device, kPushBatchItems, kPushBudget)) {
        if (auto refused = runGuard(context))
            return *refused;
        AudiosHTTPRequest request { "POST", endpoint(QStringLiteral("api/audios/push")), context.token,
            AudiosWire::pushBody(device, batch), QByteArrayLiteral("application/json"), std::nullopt };
        const AudiosHTTPResponse response = m_c.transport->send(request, cancel ? cancel : m_quit);
        if (auto refused = runGuard(context))
            return *refused;
        if (!response.error && response.status == 413) {
            const auto reason = AudiosWire::errorReason(response.data);
            if (batch.size() == 1 && state.dirty.contains(batch.front().id)) {
                const QString id = batch.front().id;
                qv::log(QStringLiteral("audios-sync: %1 rifiutato (%2), scartato")
                            .arg(id, qv::logValue(reason.value_or(QStringLiteral("413")))));
                std::lock_guard guard(m_lock);
                settlePushOutcome(storage, { { id, state.dirty.value(id) } }, {}, {});
            } else {
                remembered = QStringLiteral("push 413 ") + reason.value_or(QString());
            }
            continue;
        }
        const auto decoded = response.succeeded() ? AudiosPushResponse::decode(*response.data) : std::nullopt;
        if (!decoded)
            return failed(QStringLiteral("push status ") + statusText(response));
        if (decoded->skipped) {
            qv::log(QStringLiteral("audios-sync: push saltato dal server (%1)").arg(qv::logValue(*decoded->skipped)));
            return remembered ? failed(*remembered) : RunOutcome { Outcome::done, {} };
        }
        QMap<QString, AudiosDirtyEntry> settled;
        QSet<QString> noLongerNeeded;
        QMap<QString, qint64> needed;
        for (const AudiosPushResult& result : decoded->results) {
            const QString key = result.id.toLower();
            const auto item
                = std::find_if(batch.begin(), batch.end(), [&](const AudioItemWire& w) { return w.id == key; });
            if (item == batch.end() || !state.dirty.contains(key))
                continue;
            settled.insert(key, state.dirty.value(key));
            if (!result.applied) {
                qv::log(QStringLiteral("audios-sync: %1 non applicato (%2)")
                            .arg(key, qv::logValue(result.reason.value_or(QStringLiteral("?")))));
                continue;
            }
            if (item->deleted) {
                noLongerNeeded.insert(key);
            } else if (item->kind == QLatin1String("dictation")) {
                if (result.has_audio.value_or(false)) {
                    noLongerNeeded.insert(key);
                } else if (const auto record = m_c.history->find(key)) {
                    if (m_c.archive->audioURL({ record->id, record->audioFile }))
                        needed.insert(key, item->created_at);
                }
            }
        }
        std::lock_guard guard(m_lock);
        settlePushOutcome(storage, settled, noLongerNeeded, needed);
    }
    return remembered ? failed(*remembered) : RunOutcome { Outcome::done, {} };
}

// MARK: remote audio deletes and uploads

std::optional<RunOutcome> AudiosSyncer::deleteRemoteAudio(const RunContext& context, const AudiosSyncStorage& storage)
{
    QStringList ids;
    {
        std::lock_guard guard(m_lock);
        ids = storage.loadState().audioDeletes.keys();
    }
    std::sort(ids.begin(), ids.end());
    const auto forget = [&](const QString& id) {
        editState(storage, [&](AudiosSyncState& state) { state.audioDeletes.remove(id); });
    };
    for (const QString& id : ids) {
        const auto key = validKey(id, "cancellazione audio");
        if (!key) {
            forget(id);
            continue;
        }
        if (auto refused = runGuard(context))
            return refused;
        const AudiosHTTPResponse response
            = m_c.transport->send({ "DELETE", endpoint(QStringLiteral("api/audios/%1/audio").arg(*key)), context.token,
                                      std::nullopt, std::nullopt, m_c.account->deviceID() },
                m_quit);
        if (auto refused = runGuard(context))
            return refused;
        if (response.succeeded() || (!response.error && response.status == 404))
            forget(id);
        else
            qv::log(QStringLiteral("audios-sync: cancellazione audio %1 fallita (status %2), riprovo")
                        .arg(id, statusText(response)));
    }
    return std::nullopt;
}

std::optional<RunOutcome> AudiosSyncer::uploadAudio(const RunContext& context, const AudiosSyncStorage& storage)
{
    AudiosSyncState state;
    {
        std::lock_guard guard(m_lock);
        state = storage.loadState();
    }
    const qint64 cutoff = nowMs() - kLookBackMs;
    std::vector<std::pair<QString, qint64>> entries;
    for (auto it = state.needsAudio.begin(); it != state.needsAudio.end(); ++it)
        entries.emplace_back(it.key(), it.value());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto drop = [&](const QString& id) {
        editState(storage, [&](AudiosSyncState& current) { current.needsAudio.remove(id); });
    };
    for (const auto& [id, created] : entries) {
        if (state.audioDeletes.contains(id))
            continue;
        const auto key = validKey(id, "upload audio");
        if (!key || created < cutoff) {
            drop(id);
            continue;
        }
        const auto record = m_c.history->find(id);
        if (!record || !record->audioFile) {
            drop(id);
            continue;
        }
        const QFileInfo info(m_c.archive->fileURL(*record->audioFile));
        if (!info.isFile() || info.size() <= 0 || info.size() > kMaxUploadBytes) {
            drop(id);
            continue;
        }
        const auto data = readWholeFile(info.filePath());
        if (!data) {
            drop(id);
            continue;
        }
        if (auto refused = runGuard(context))
            return refused;
        const AudiosHTTPResponse response
            = m_c.transport->send({ "POST", endpoint(QStringLiteral("api/audios/%1/audio").arg(*key)), context.token,
                                      *data, QByteArrayLiteral("audio/mp4"), m_c.account->deviceID() },
                m_quit);
        if (auto refused = runGuard(context))
            return refused;
        if (response.succeeded()) {
            drop(id);
            continue;
        }
        const auto reason = response.error ? std::nullopt : AudiosWire::errorReason(response.data);
        if (isAudiosCapRefusal(response.status, reason)) {
            if (*reason == QLatin1String("monthly_budget_exhausted"))
                pauseDownloads();
            qv::log(
                QStringLiteral("audios-sync: tetto audio raggiunto (%1), upload sospesi per questo giro").arg(*reason));
            return std::nullopt;
        }
        if (!response.error && (response.status == 413 || response.status == 404)) {
            qv::log(QStringLiteral("audios-sync: audio %1 non caricabile (%2), scartato")
                        .arg(id, qv::logValue(reason.value_or(statusText(response)))));
            drop(id);
            continue;
        }
        qv::log(QStringLiteral("audios-sync: upload audio %1 fallito (status %2), riprovo più tardi")
                    .arg(id, statusText(response)));
    }
    return std::nullopt;
}

void AudiosSyncer::pauseDownloads()
{
    std::lock_guard guard(m_lock);
    m_downloadsPausedUntil = now().addSecs(300);
}

// MARK: pull

RunOutcome AudiosSyncer::pullItems(const RunContext& context, const AudiosSyncStorage& storage)
{
    qint64 cursor = 0;
    {
        std::lock_guard guard(m_lock);
        cursor = storage.loadState().cursor;
    }
    bool changed = false;
    const auto finish = [&](RunOutcome outcome) {
        if (changed)
            Q_EMIT synced();
        return outcome;
    };
    for (int pages = 0;;) {
        if (auto refused = runGuard(context))
            return finish(*refused);
        QUrl url = endpoint(QStringLiteral("api/audios"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("since"), QString::number(cursor));
        query.addQueryItem(QStringLiteral("limit"), QString::number(kPullLimit));
        url.setQuery(query);
        if (!url.isValid())
            return finish(failed(QStringLiteral("url")));
        const AudiosHTTPResponse response
            = m_c.transport->send({ "GET", url, context.token, std::nullopt, std::nullopt, std::nullopt }, m_quit);
        if (auto refused = runGuard(context))
            return finish(*refused);
        if (response.error || !response.status)
            return finish(failed(QStringLiteral("pull status nil")));
        const auto page = response.succeeded() ? AudiosPullResponse::decode(*response.data) : std::nullopt;
        if (!page)
            return finish(failed(QStringLiteral("pull status ") + statusText(response)));
        if (page->malformed > 0)
            qv::log(QStringLiteral("audios-sync: %1 elementi malformati nella pagina, ignorati").arg(page->malformed));
        if (page->epoch && detectRemoteWipe(storage, *page->epoch)) {
            changed = true;
            return finish({ Outcome::remoteWipe, {} });
        }
        if (mergePulledPage(storage, page->items))
            changed = true;
        cursor = std::max(page->cursor, cursor);
        editState(storage, [&](AudiosSyncState& state) { state.cursor = cursor; });
        if (!page->more)
            return finish({ Outcome::done, {} });
        if (++pages >= kMaxPullPages) {
            qv::log(QStringLiteral("audios-sync: pull interrotto dopo %1 pagine, riprende al prossimo giro")
                        .arg(kMaxPullPages));
            return finish({ Outcome::done, {} });
        }
    }
}

bool AudiosSyncer::mergePulledPage(const AudiosSyncStorage& storage, const std::vector<AudioItemWire>& items)
{
    bool importsChanged = false;
    std::vector<std::pair<TranscriptionRecord, qint64>> removals;
    std::vector<TranscriptionRecord> updates;
    {
        std::lock_guard guard(m_lock);
        AudiosSyncState state = storage.loadState();
        const QMap<QString, AudioItemWire>& imports = currentImports(storage);
        // The page's changes over the stored list, so a page costs its own size, not the list's.
        QMap<QString, std::optional<AudioItemWire>> changed;
        const auto find = [&](const QString& key) -> std::optional<AudioItemWire> {
            if (const auto it = changed.constFind(key); it != changed.constEnd())
                return *it;
            if (const auto it = imports.constFind(key); it != imports.constEnd())
                return *it;
            return std::nullopt;
        };
        for (const AudioItemWire& item : items) {
            const bool isImport = item.kind == QLatin1String("import");
            if (!isImport && item.kind != QLatin1String("dictation"))
                continue;
            // The id names files in the imports folder and requests' paths: anything else is refused.
            const auto key = validKey(item.id, "pull");
            if (!key)
                continue;
            const auto dirty = state.dirty.constFind(*key);
            if (dirty != state.dirty.constEnd()) {
                if (dirty->updatedAt > item.updated_at)
                    continue;
                state.dirty.remove(*key);
            }
            if (isImport) {
                const std::optional<AudioItemWire> cached = find(*key);
                if (item.deleted) {
                    if (cached) {
                        changed.insert(*key, std::nullopt);
                        importsChanged = true;
                    }
                    storage.removeImportedAudio(*key);
                    continue;
                }
                if (cached && cached->updated_at > item.updated_at)
                    continue;
                if (cached && (cached->has_audio != item.has_audio || cached->audio_mime != item.audio_mime))
                    storage.removeImportedAudio(*key);
                AudioItemWire stored = item;
                stored.id = *key;
                changed.insert(*key, stored);
                importsChanged = true;
                continue;
            }
            if (item.platform != QLatin1String("mac"))
                continue;
            const auto record = m_c.history->find(*key);
            if (!record)
                continue;
            if (item.deleted) {
                removals.emplace_back(*record, item.updated_at);
                state.needsAudio.remove(*key);
                state.audioDeletes.remove(*key);
                continue;
            }
            if (item.has_audio.value_or(false))
                state.needsAudio.remove(*key);
            if (record->editStampMs() < item.updated_at) {
                TranscriptionRecord updated = *record;
                updated.title = item.title;
                if (!item.text.isEmpty())
                    updated.finalText = item.text;
                updated.aiText = item.ai_text;
                updated.updatedAtMs = item.updated_at;
                updates.push_back(updated);
            }
        }
        // The cursor moves on only once the texts it passed are stored; otherwise the next pull brings them again.
        std::vector<AudiosImportChange> changes;
        for (auto it = changed.begin(); it != changed.end(); ++it)
            changes.push_back({ it.key(), it.value() });
        if (saveImportChanges(storage, changes))
            storage.saveState(state);
    }
    bool changed = importsChanged;
    for (const auto& [record, updatedAt] : removals) {
        const auto removed = m_c.history->remove(record.id, updatedAt, true);
        if (!removed)
            continue;
        m_c.archive->deleteAudio({ removed->id, removed->audioFile });
        changed = true;
    }
    // One save of the history for the whole page (a save per record made a 2,000-item pull take a minute).
    if (!updates.empty() && !m_c.history->replaceNewer(updates).empty())
        changed = true;
    return changed;
}

bool AudiosSyncer::detectRemoteWipe(const AudiosSyncStorage& storage, qint64 epoch)
{
    {
        std::lock_guard guard(m_lock);
        const bool present = QFile::exists(storage.stateFile());
        AudiosSyncState state = storage.loadState();
        if (!present) {
            AudiosSyncState fresh;
            fresh.epoch = epoch;
            storage.saveState(fresh);
            return false;
        }
        if (!state.epoch) {
            state.epoch = epoch;
            storage.saveState(state);
            return false;
        }
        if (*state.epoch == epoch)
            return false;
        storage.wipe();
        AudiosSyncState reset;
        reset.bootstrapped = true;
        reset.epoch = epoch;
        storage.saveState(reset);
    }
    qv::log(QStringLiteral(
        "audios-sync: audio sincronizzati eliminati da un altro dispositivo, sync spenta su questo computer"));
    m_c.syncSwitch->setEnabled(false);
    writeSetting(*m_c.defaults, SettingsKeys::audiosSyncRemoteWipeOff, true);
    stateChanged();
    return true;
}

std::pair<qint64, std::optional<qint64>> AudiosSyncer::cursorEpoch()
{
    std::lock_guard guard(m_lock);
    const AudiosSyncState state = AudiosSyncStorage(m_c.account->storageDir()).loadState();
    return { state.cursor, state.epoch };
}

// MARK: identity, switch and wipe

void AudiosSyncer::beginIdentitySwitch()
{
    {
        std::lock_guard guard(m_lock);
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
        ++m_session;
    }
    if (on) {
        writeSetting(*m_c.defaults, SettingsKeys::audiosSyncIntroAnswered, true);
        writeSetting(*m_c.defaults, SettingsKeys::audiosSyncRemoteWipeOff, false);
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
        ++m_session;
    }
    m_c.syncSwitch->setEnabled(false);
    stateChanged();
    const AudiosHTTPResponse response = m_c.transport->send({ "POST", endpoint(QStringLiteral("api/audios/wipe")),
        *token, QByteArrayLiteral("{}"), QByteArrayLiteral("application/json"), m_c.account->deviceID() });
    const auto tokenNow = m_c.account->token();
    if (response.succeeded() && tokenNow == token && m_c.account->identity() == identity
        && m_c.account->storageDir() == dir) {
        {
            std::lock_guard guard(m_lock);
            const AudiosSyncStorage storage(dir);
            storage.wipe();
            AudiosSyncState reset;
            reset.bootstrapped = true;
            storage.saveState(reset);
        }
        writeSetting(*m_c.defaults, SettingsKeys::audiosSyncRemoteWipeOff, false);
        Q_EMIT synced();
        return true;
    }
    if (wasOn && tokenNow == token) {
        m_c.syncSwitch->setEnabled(true);
        stateChanged();
    }
    return false;
}

// MARK: imported items

std::vector<AudioItemWire> AudiosSyncer::importedAudios()
{
    std::lock_guard guard(m_lock);
    // The audios section asks at every change it hears of and whenever it comes on screen: thousands of
    // items are parsed again only when their file was replaced.
    const AudiosSyncStorage storage(m_c.account->storageDir());
    const QMap<QString, AudioItemWire>& imports = currentImports(storage);
    if (m_importsRead->list)
        return *m_importsRead->list;
    std::vector<AudioItemWire> list;
    for (const AudioItemWire& item : imports)
        if (!item.deleted)
            list.push_back(item);
    std::stable_sort(
        list.begin(), list.end(), [](const auto& a, const auto& b) { return a.created_at > b.created_at; });
    m_importsRead->list = list;
    return list;
}

const QMap<QString, AudioItemWire>& AudiosSyncer::currentImports(const AudiosSyncStorage& storage)
{
    const QString path = storage.importsFile();
    const FileStamp stamp = FileStamp::of(path);
    const FileStamp journal = FileStamp::of(storage.importsJournalFile());
    if (m_importsRead && m_importsRead->path == path && m_importsRead->stamp == stamp && stamp.inode != -1) {
        ImportsRead& read = *m_importsRead;
        if (journal == read.journal)
            return read.imports;
        // The same file with a longer journal: only the new lines are read.
        const bool sameJournal = (read.journal.inode == -1 && read.journalEnd == 0)
            || (journal.inode == read.journal.inode && journal.size >= read.journalEnd);
        if (journal.inode != -1 && sameJournal) {
            const auto tail = storage.readImportsJournal(read.journalEnd);
            for (const AudiosImportChange& change : tail.changes) {
                if (change.item)
                    read.imports.insert(change.key, *change.item);
                else
                    read.imports.remove(change.key);
            }
            read.journal = journal;
            read.journalEnd = tail.end;
            if (!tail.changes.empty())
                read.list.reset();
            return read.imports;
        }
    }
    qint64 journalEnd = 0;
    QMap<QString, AudioItemWire> imports = storage.loadImports(&journalEnd);
    // Stamped as they were before reading: a change made meanwhile is read again next time.
    m_importsRead = ImportsRead { path, stamp, journal, journalEnd, std::move(imports), std::nullopt };
    return m_importsRead->imports;
}

bool AudiosSyncer::saveImportChanges(const AudiosSyncStorage& storage, const std::vector<AudiosImportChange>& changes)
{
    if (changes.empty())
        return true;
    (void)currentImports(storage);
    ImportsRead& read = *m_importsRead;
    for (const AudiosImportChange& change : changes) {
        if (change.item)
            read.imports.insert(change.key, *change.item);
        else
            read.imports.remove(change.key);
    }
    read.list.reset();
    const bool saved = storage.saveImportChanges(read.imports, changes);
    if (!saved) {
        // What the disk holds is read again.
        m_importsRead.reset();
        return false;
    }
    // Stamped after this process's own write (under the lock, nothing else wrote): the change is not read back.
    const FileStamp stamp = FileStamp::of(read.path);
    const FileStamp journal = FileStamp::of(storage.importsJournalFile());
    if (stamp != read.stamp)
        read.journalEnd = 0;
    else
        read.journalEnd = journal.size;
    read.stamp = stamp;
    read.journal = journal;
    return true;
}

QString AudiosSyncer::importTitle(const AudioItemWire& item)
{
    for (const auto& candidate : { item.title, item.summary_title })
        if (candidate && !Text::trimWhitespace(*candidate).isEmpty())
            return Text::trimWhitespace(*candidate);
    static const QRegularExpression lineEnds(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    for (const QString& line : item.text.split(lineEnds))
        if (!line.isEmpty())
            return Text::trimWhitespace(line);
    return {};
}

void AudiosSyncer::editImport(const QString& id, const std::function<void(AudioItemWire&)>& change)
{
    const qint64 now = nowMs();
    const QString key = id.toLower();
    {
        std::lock_guard guard(m_lock);
        const AudiosSyncStorage storage(m_c.account->storageDir());
        const QMap<QString, AudioItemWire>& imports = currentImports(storage);
        if (!imports.contains(key))
            return;
        AudioItemWire item = imports.value(key);
        change(item);
        item.updated_at = std::max(now, item.updated_at + 1);
        saveImportChanges(storage, { { key, item } });
        AudiosSyncState state = storage.loadState();
        state.dirty.insert(
            key, { QStringLiteral("import"), item.updated_at, item.created_at, false, item.device, item.platform });
        storage.saveState(state);
    }
    Q_EMIT synced();
    scheduleSync(1);
}

void AudiosSyncer::renameImport(const QString& id, const QString& title)
{
    const QString trimmed = Text::trimWhitespace(title);
    editImport(id, [&](AudioItemWire& item) {
        item.title = trimmed.isEmpty() ? std::nullopt : std::optional(Text::prefixFittingUTF16(trimmed, 200));
    });
}

void AudiosSyncer::setImportSummary(const QString& id, const QString& text, const QString& title)
{
    const QString trimmedTitle = Text::trimWhitespace(title);
    editImport(id, [&](AudioItemWire& item) {
        item.summary = text.left(20000);
        item.summary_title
            = trimmedTitle.isEmpty() ? std::nullopt : std::optional(Text::prefixFittingUTF16(trimmedTitle, 200));
    });
}

void AudiosSyncer::deleteImport(const QString& id)
{
    const qint64 now = nowMs();
    const QString key = id.toLower();
    {
        std::lock_guard guard(m_lock);
        const AudiosSyncStorage storage(m_c.account->storageDir());
        const QMap<QString, AudioItemWire>& imports = currentImports(storage);
        if (!imports.contains(key))
            return;
        const AudioItemWire removed = imports.value(key);
        saveImportChanges(storage, { { key, std::nullopt } });
        if (AudiosWire::isSafeId(key))
            storage.removeImportedAudio(key);
        AudiosSyncState state = storage.loadState();
        state.dirty.insert(key,
            { QStringLiteral("import"), std::max(now, removed.updated_at + 1), removed.created_at, true, removed.device,
                removed.platform });
        storage.saveState(state);
    }
    Q_EMIT synced();
    scheduleSync(1);
}

std::variant<QString, AudiosSyncer::AudioFetchError> AudiosSyncer::fetchImportedAudio(const AudioItemWire& item)
{
    const auto key = validKey(item.id, "download audio");
    if (!key)
        return AudioFetchError::notFound;
    const QString name = *key + QLatin1Char('.') + audioFileExtension(item.audio_mime);
    const QString existing = QDir(AudiosSyncStorage(m_c.account->storageDir()).audioFolder()).filePath(name);
    if (QFileInfo(existing).isFile())
        return existing;
    auto made = makeRunContext();
    if (auto* outcome = std::get_if<RunOutcome>(&made)) {
        if (outcome->kind == Outcome::signedOut)
            return AudioFetchError::signedOut;
        if (outcome->kind == Outcome::awaitingNotice)
            return AudioFetchError::awaitingNotice;
        return AudioFetchError::disabled;
    }
    const RunContext context = std::get<RunContext>(made);
    {
        std::lock_guard guard(m_lock);
        if (m_downloadsPausedUntil && *m_downloadsPausedUntil > now())
            return AudioFetchError::temporarilyUnavailable;
    }
    const QString folder = AudiosSyncStorage(context.dir).audioFolder();
    const QString path = QDir(folder).filePath(name);
    if (!QDir().mkpath(folder))
        return AudioFetchError::network;
    // Straight to the file: a recording can be larger than any reply kept in memory.
    const AudiosHTTPResponse response
        = m_c.transport->download({ "GET", endpoint(QStringLiteral("api/audios/%1/audio").arg(*key)), context.token,
                                      std::nullopt, std::nullopt, std::nullopt },
            path, m_quit);
    if (runGuard(context)) {
        QFile::remove(path);
        return AudioFetchError::network;
    }
    if (!response.error && response.status == 404)
        return AudioFetchError::notFound;
    if (!response.error && isAudiosCapRefusal(response.status, AudiosWire::errorReason(response.data))) {
        pauseDownloads();
        return AudioFetchError::temporarilyUnavailable;
    }
    if (!response.succeeded() || QFileInfo(path).size() == 0) {
        if (response.succeeded())
            QFile::remove(path);
        return AudioFetchError::network;
    }
    return path;
}

std::optional<QString> AudiosSyncer::makePlayable(const QString& file)
{
    const std::shared_ptr<AudioTools> tools = m_c.audioTools;
    if (!tools)
        return std::nullopt;
    const auto isPlayable = [&tools](const QString& path) { return tools->durationSeconds(path).value_or(0) > 0; };
    if (isPlayable(file))
        return file;
    const QFileInfo info(file);
    const QString copy = info.dir().filePath(info.completeBaseName() + QStringLiteral(".playable.m4a"));
    if (QFileInfo(copy).isFile() && isPlayable(copy))
        return copy;
    const QString temporary = info.dir().filePath(
        QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp.m4a"));
    std::optional<QString> result;
    const AudioTools::Result converted = tools->encodeAac(file, temporary, kPlayableBitRate);
    if (!converted.ok) {
        qv::log(QStringLiteral("audios: conversione per la riproduzione fallita (%1)").arg(converted.message));
    } else if (isPlayable(temporary)) {
        QFile::remove(copy);
        if (FileError error; !renameFile(temporary, copy, error))
            qv::log(
                QStringLiteral("audios: conversione per la riproduzione fallita (%1)").arg(QStringLiteral("rename")));
        else if (isPlayable(copy))
            result = copy;
    }
    QFile::remove(temporary);
    return result;
}
