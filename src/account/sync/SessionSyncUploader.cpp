/*
 * Empties the queue by a chain of steps on one serial queue: startFlush checks permission, token
 * and queue, sendNextBatch picks the oldest sessions, sendBatch posts them, and judge turns the
 * reply into batchDelivered, which leads back to sendNextBatch, a delayed repeat of sendBatch, or
 * batchFailed. Replies and timers arrive elsewhere and come back through hop, so flushing and
 * current need no lock. Within a flush a session leaves the queue only after the server accepted
 * it, so the next flush can take up what an interrupted one left.
 */
#include "account/sync/SessionSyncUploader.h"

#include "core/SettingsKeys.h"

#include "account/sync/ProgramSessionSyncAccount.h"
#include "account/sync/SessionSyncConsent.h"
#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SyncTransport.h"
#include "account/sync/URLSessionSyncTransport.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {
const QString kLastSync = SettingsKeys::lastSessionSyncAt.name();
} // namespace

QUrl SessionSyncUploader::sessionsURL(const QUrl& syncBase)
{
    // The path is joined by hand so that a base with or without a final slash gives the same
    // result: /v1 and /v1/ both become /v1/api/sync/sessions, and an empty path becomes
    // /api/sync/sessions.
    QUrl url = syncBase;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("api/sync/sessions"));
    return url;
}

// Held by shared pointer so that replies and timers can refer to it weakly: once the uploader is
// gone, a late one finds nothing and its flush step is dropped.
struct SessionSyncUploader::Core : std::enable_shared_from_this<Core> {
    Config config;
    DispatchQueue work { QStringLiteral("quenvale.sync-uploader") };
    bool flushing = false;

    // One flush: what it read at its start and who waits for its outcome.
    struct Flush {
        QString scope;
        QString token;
        int sent = 0;
        std::vector<FlushCompletion> completions;
    };
    // Set only after startFlush has passed its checks; requests that arrive meanwhile add their
    // completion to it.
    std::shared_ptr<Flush> current;

    void startFlush(FlushCompletion completion);
    void sendNextBatch(const std::shared_ptr<Flush>& flush);
    void sendBatch(const std::shared_ptr<Flush>& flush, const QList<SyncSession>& batch, int attempt);
    void judge(const std::shared_ptr<Flush>& flush, const QList<SyncSession>& batch, int attempt,
        std::optional<int> status, std::optional<QString> error);
    void batchDelivered(const std::shared_ptr<Flush>& flush, const QList<SyncSession>& batch);
    void batchFailed(const std::shared_ptr<Flush>& flush);
    void end(const std::shared_ptr<Flush>& flush, int sent, int remaining);
    void end(FlushCompletion& completion, int sent, int remaining);
    void deleteServerData(DeleteCompletion completion);

    // Runs fn on work with the core, when the core still exists.
    template <typename Fn> static void hop(const std::weak_ptr<Core>& weak, Fn fn)
    {
        // The first lock only reaches the work queue. The queued step holds the core weakly and
        // locks again when it runs, so waiting steps do not keep a destroyed uploader's core
        // alive.
        if (auto core = weak.lock())
            core->work.async([weak, fn = std::move(fn)]() mutable {
                if (auto alive = weak.lock())
                    fn(*alive);
            });
    }
};

SessionSyncUploader::SessionSyncUploader(Config config)
    : m_core(std::make_shared<Core>())
{
    if (!config.account) {
        config.account = std::make_shared<NullSessionSyncAccount>();
        qv::log(QStringLiteral("session-sync: uploader senza account, non invia nulla"));
    }
    if (!config.clock)
        config.clock = &Clock::system();
    // Moved in last, after the empty slots above were filled: account() and startFlush dereference
    // the account without a check.
    m_core->config = std::move(config);
}

SessionSyncUploader::~SessionSyncUploader() = default;

const SessionSyncAccount& SessionSyncUploader::account() const
{
    return *m_core->config.account;
}

SessionSyncUploader::Config SessionSyncUploader::Config::production(
    SessionSyncQueue& queue, std::shared_ptr<const AccountToken> token, UserDefaults& defaults, Scheduler& scheduler)
{
    Config c;
    c.queue = &queue;
    c.transport = std::make_shared<URLSessionSyncTransport>(std::chrono::seconds(20));
    c.account = std::make_shared<ProgramSessionSyncAccount>(std::move(token), defaults);
    c.uploadURL = sessionsURL(syncBaseURL());
    c.defaults = &defaults;
    c.clock = &Clock::system();
    c.scheduler = &scheduler;
    SlotAudit::check(c.slotInventory());
    return c;
}

SlotInventory SessionSyncUploader::Config::slotInventory() const
{
    // A structured binding of every member: a member added to the configuration must be named here.
    // batchSize, maxAttempts, backoffBase and uploadURL are values, not slots.
    const auto& [queue, transport, account, batchSize, maxAttempts, backoffBase, uploadURL, defaults, clock, scheduler]
        = *this;
    return SlotInventory("SessionSyncUploader::Config")
        .slot("queue", queue)
        .slot("transport", transport)
        .role("account", account)
        .slot("defaults", defaults)
        .slot("clock", clock)
        .slot("scheduler", scheduler);
}

bool SessionSyncUploader::sharingAllowed(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::shareWordsEnabled) && isSessionSyncEnabled(defaults)
        && isSyncConsentGiven(defaults);
}

QByteArray SessionSyncUploader::uploadBody(const QList<SyncSession>& batch)
{
    QJsonArray sessions;
    for (const SyncSession& session : batch)
        sessions.append(session.toJson());
    return QJsonDocument(QJsonObject { { QStringLiteral("sessions"), sessions } }).toJson(QJsonDocument::Compact);
}

void SessionSyncUploader::flush(FlushCompletion completion)
{
    // The request is put in line on the serial queue, so requests from several threads are seen
    // one after another. If the uploader is destroyed before the step runs, the completion is not
    // called.
    Core::hop(
        m_core, [completion = std::move(completion)](Core& core) mutable { core.startFlush(std::move(completion)); });
}

void SessionSyncUploader::deleteServerData(DeleteCompletion completion)
{
    Core::hop(m_core,
        [completion = std::move(completion)](Core& core) mutable { core.deleteServerData(std::move(completion)); });
}

void SessionSyncUploader::Core::end(FlushCompletion& completion, int sent, int remaining)
{
    flushing = false;
    if (completion)
        completion(sent, remaining);
}

void SessionSyncUploader::Core::end(const std::shared_ptr<Flush>& flush, int sent, int remaining)
{
    flushing = false;
    current.reset();
    for (FlushCompletion& completion : flush->completions)
        if (completion)
            completion(sent, remaining);
}

void SessionSyncUploader::Core::startFlush(FlushCompletion completion)
{
    if (flushing) {
        // The joining request gets the totals of the whole flush, including batches sent before it
        // joined.
        if (current)
            current->completions.push_back(std::move(completion));
        return;
    }
    flushing = true;
    SessionSyncQueue& queue = *config.queue;
    if (!config.account->uploadAllowed()) {
        const int count = queue.count();
        qv::log(QStringLiteral("session-sync: consenso mancante, upload saltato (%1 in coda)").arg(count));
        end(completion, 0, count);
        return;
    }
    const std::optional<QString> token = config.account->token();
    if (!token || token->isEmpty()) {
        const int count = queue.count();
        qv::log(QStringLiteral("session-sync: non loggato, upload saltato (%1 in coda)").arg(count));
        end(completion, 0, count);
        return;
    }
    if (queue.count() == 0) {
        qv::log(QStringLiteral("session-sync: niente da inviare"));
        end(completion, 0, 0);
        return;
    }
    current = std::make_shared<Flush>();
    current->scope = config.account->scope();
    current->token = *token;
    current->completions.push_back(std::move(completion));
    sendNextBatch(current);
}

void SessionSyncUploader::Core::sendNextBatch(const std::shared_ptr<Flush>& flush)
{
    SessionSyncQueue& queue = *config.queue;
    // This check comes before pending(), because the queue follows the signed-in account: after a
    // switch it would hand out the other account's sessions, and they would be sent with the first
    // account's token.
    if (config.account->scope() != flush->scope) {
        qv::log(
            QStringLiteral("session-sync: identità cambiata durante il flush, mi fermo (%1 inviate)").arg(flush->sent));
        end(flush, flush->sent, queue.count());
        return;
    }
    // Read afresh for each batch: delivered sessions are gone by now and new ones may have joined.
    // With 120 sessions and a batch size of 50 the flush sends 50, 50 and 20, then finds the list
    // empty and reports 120 sent, 0 left.
    const QList<SyncSession> records = queue.pending();
    if (records.isEmpty()) {
        if (flush->sent > 0) {
            writeSetting(*config.defaults, SettingsKeys::lastSessionSyncAt, config.clock->now().toUTC());
            qv::log(QStringLiteral("session-sync: flush completato, %1 inviate, 0 in coda").arg(flush->sent));
        }
        end(flush, flush->sent, 0);
        return;
    }
    // The floor of 1 matters: a batch size of 0 would post empty batches, remove nothing and come
    // back here without end as long as the server accepted them.
    sendBatch(flush, records.mid(0, std::max(1, config.batchSize)), 1);
}

void SessionSyncUploader::Core::sendBatch(
    const std::shared_ptr<Flush>& flush, const QList<SyncSession>& batch, int attempt)
{
    const QByteArray body = uploadBody(batch);
    std::weak_ptr<Core> weak = weak_from_this();
    config.transport->post(config.uploadURL, body, flush->token,
        [weak, flush, batch, attempt](std::optional<int> status, std::optional<QString> error) {
            // The reply comes on the transport's thread; judging it touches flush state, which
            // belongs to the work queue.
            hop(weak, [flush, batch, attempt, status, error](Core& core) {
                core.judge(flush, batch, attempt, status, error);
            });
        });
}

void SessionSyncUploader::Core::judge(const std::shared_ptr<Flush>& flush, const QList<SyncSession>& batch, int attempt,
    std::optional<int> status, std::optional<QString> error)
{
    if (SyncTransport::succeeded(status, error)) {
        batchDelivered(flush, batch);
        return;
    }
    // No retry here: sendBatch would present the same token again, since it is read once per
    // flush.
    if (!error && status == 401) {
        qv::log(QStringLiteral("session-sync: 401 dal server, upload sospeso"));
        batchFailed(flush);
        return;
    }
    // With maxAttempts 2 and backoffBase 3.0 the first failure waits 3.0 * 1 * 1000 = 3000 ms and
    // sends attempt 2; if that fails, 2 < 2 is false and the flush ends. flushing stays true
    // during the wait, so new requests join instead of starting a second flush.
    if (attempt < config.maxAttempts) {
        const auto delay = std::chrono::milliseconds(qint64(config.backoffBase * attempt * 1000.0));
        std::weak_ptr<Core> weak = weak_from_this();
        config.scheduler->schedule(delay, [weak, flush, batch, attempt] {
            hop(weak, [flush, batch, attempt](Core& core) { core.sendBatch(flush, batch, attempt + 1); });
        });
        return;
    }
    batchFailed(flush);
}

// The failed batch stays queued for a later flush; batches delivered earlier in this one stay
// removed and count as sent.
void SessionSyncUploader::Core::batchFailed(const std::shared_ptr<Flush>& flush)
{
    const int count = config.queue->count();
    qv::log(QStringLiteral("session-sync: offline/errore, flush interrotto — %1 inviate, %2 in coda")
                .arg(flush->sent)
                .arg(count));
    end(flush, flush->sent, count);
}

void SessionSyncUploader::Core::batchDelivered(const std::shared_ptr<Flush>& flush, const QList<SyncSession>& batch)
{
    QSet<QString> ids;
    for (const SyncSession& session : batch)
        ids.insert(session.id);
    // The reply settles the queue of the account the batch was read for, even when another account
    // signed in meanwhile; the next step then stops the flush.
    config.queue->remove(ids, flush->scope);
    flush->sent += int(batch.size());
    // Written after each batch, so a flush that breaks off later still leaves the time of its last
    // accepted batch.
    writeSetting(*config.defaults, SettingsKeys::lastSessionSyncAt, config.clock->now().toUTC());
    qv::log(
        QStringLiteral("session-sync: batch inviato (%1), %2 in coda").arg(batch.size()).arg(config.queue->count()));
    // Must follow the removal: otherwise the same sessions would be read and posted again.
    sendNextBatch(flush);
}

void SessionSyncUploader::Core::deleteServerData(DeleteCompletion completion)
{
    const std::optional<QString> token = config.account->token();
    // Without a token no request goes out; the local queue is emptied all the same and the
    // completion gets false.
    if (!token || token->isEmpty()) {
        qv::log(QStringLiteral("session-sync: cancellazione dati saltata (non loggato)"));
        config.queue->clear();
        if (completion)
            completion(false);
        return;
    }
    std::weak_ptr<Core> weak = weak_from_this();
    SessionSyncQueue* queue = config.queue;
    config.transport->del(config.uploadURL, *token,
        [weak, queue, completion = std::move(completion)](std::optional<int> status, std::optional<QString> error) {
            const bool ok = SyncTransport::succeeded(status, error);
            qv::log(QStringLiteral("session-sync: cancellazione dati server ")
                + (ok ? QStringLiteral("OK")
                      : QStringLiteral("fallita (status ") + SyncTransport::statusText(status) + QStringLiteral(")")));
            if (weak.lock())
                queue->clear();
            if (completion)
                completion(ok);
        });
}
