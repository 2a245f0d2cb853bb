/*
 * Sends local changes to the server: dirty items in batches, deletes of remote audio, and the
 * audio files themselves. Each takes its work from the sync state, loaded under m_lock, and makes
 * its requests with the lock released. For items, pushableItems builds the wire form and
 * settlePushResults turns the reply into queue changes; an applied dictation whose audio the
 * server lacks lands in needsAudio, the queue that uploadAudio works through. Finished or hopeless
 * entries leave their queue, while failed requests leave them for a later run.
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

namespace {

// Used both as the limit for a single item in fitPushItem and as the limit for a whole batch in
// batchPushItems.
constexpr qint64 kPushBudget = 700000;
constexpr int kPushBatchItems = 100;
// 25 MiB, 25 × 1024 × 1024 bytes. A larger recording leaves the upload queue without being read.
constexpr qint64 kMaxUploadBytes = 26214400;

} // namespace

// The caller must hold m_lock, since this loads, edits and saves the state without locking. It
// loads a new copy instead of taking the caller's snapshot, so changes queued during a request are
// not overwritten.
void AudiosSyncer::settlePushOutcome(const AudiosSyncStorage& storage, const QMap<QString, AudiosDirtyEntry>& settled,
    const QSet<QString>& noLongerNeeded, const QMap<QString, qint64>& needed)
{
    AudiosSyncState state = storage.loadState();
    for (auto it = settled.begin(); it != settled.end(); ++it) {
        const auto stored = state.dirty.constFind(it.key());
        // Removes the entry only if it is still the one that was dealt with. An item edited while
        // its push was under way has a different entry by now and must stay dirty, or the edit
        // would never be sent.
        if (stored != state.dirty.constEnd() && *stored == *it)
            state.dirty.remove(it.key());
    }
    for (const QString& id : noLongerNeeded)
        state.needsAudio.remove(id);
    // A pending audio delete wins over an upload, otherwise the file would be sent up only to be
    // deleted.
    for (auto it = needed.begin(); it != needed.end(); ++it)
        if (!state.audioDeletes.contains(it.key()))
            state.needsAudio.insert(it.key(), it.value());
    storage.saveState(state);
}

// Turns dirty entries into wire items, oldest change first. Entries that can't be sent are
// returned in dropped: too old, record or import gone, unknown kind, or too big. State is not
// touched here; pushItems settles the dropped ones.
std::vector<AudioItemWire> AudiosSyncer::pushableItems(
    const AudiosSyncState& state, const QMap<QString, AudioItemWire>& imports, QMap<QString, AudiosDirtyEntry>& dropped)
{
    const QString device = m_c.account->deviceID();
    // The look-back is 7,776,000 seconds, which is 90 days, measured on the creation time and not
    // on the last change.
    const qint64 cutoff = nowMs() - kLookBackMs;
    std::vector<std::pair<QString, AudiosDirtyEntry>> entries;
    for (auto it = state.dirty.begin(); it != state.dirty.end(); ++it)
        entries.emplace_back(it.key(), it.value());
    std::stable_sort(entries.begin(), entries.end(),
        [](const auto& a, const auto& b) { return a.second.updatedAt < b.second.updatedAt; });

    std::vector<AudioItemWire> items;
    for (const auto& [key, entry] : entries) {
        std::optional<AudioItemWire> item;
        // Leaves item empty on purpose of the check below, so an entry past the cutoff is dropped
        // even when it is a delete.
        if (entry.createdAt < cutoff) {
        } else if (entry.deleted) {
            item = AudioItemWire::tombstone(
                key, entry.kind, entry.createdAt, entry.updatedAt, entry.device, entry.platform, device);
        } else if (entry.kind == QLatin1String("dictation")) {
            if (const auto record = m_c.history->find(key)) {
                item = AudioItemWire::fromRecord(*record, device);
                // The dirty entry can be newer than the record's own stamp: 100 on the record and
                // 150 on the entry sends 150, so the change doesn't go out looking older than it
                // is.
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
        // Yields nothing when the item can't be brought within the budget. Dropping it then keeps
        // it from being tried again on each run.
        auto fitted = fitPushItem(*item, device, kPushBudget);
        if (!fitted) {
            qv::log(QStringLiteral("audios-sync: %1 troppo grande anche senza grezzo/AI, scartato").arg(key));
            dropped.insert(key, entry);
            continue;
        }
        items.push_back(std::move(*fitted));
    }
    return items;
}

// Goes through the results, not the batch, so an item the server doesn't answer for stays dirty.
// The state passed in must be the snapshot the batch was built from, because its entries are what
// settlePushOutcome compares with the stored ones.
void AudiosSyncer::settlePushResults(const AudiosSyncStorage& storage, const AudiosSyncState& state,
    const std::vector<AudioItemWire>& batch, const std::vector<AudiosPushResult>& results)
{
    QMap<QString, AudiosDirtyEntry> settled;
    QSet<QString> noLongerNeeded;
    QMap<QString, qint64> needed;
    for (const AudiosPushResult& result : results) {
        // The comparison with the batch ids and the dirty keys is case-sensitive, so the id in the
        // reply is lowered first.
        const QString key = result.id.toLower();
        const auto item = std::find_if(batch.begin(), batch.end(), [&](const AudioItemWire& w) { return w.id == key; });
        if (item == batch.end() || !state.dirty.contains(key))
            continue;
        // Settled before applied is looked at: an item the server declines also leaves the dirty
        // queue and is not sent again until it changes.
        settled.insert(key, state.dirty.value(key));
        if (!result.applied) {
            qv::log(QStringLiteral("audios-sync: %1 non applicato (%2)")
                        .arg(key, qv::logValue(result.reason.value_or(QStringLiteral("?")))));
            continue;
        }
        if (item->deleted) {
            noLongerNeeded.insert(key);
        } else if (item->kind == QLatin1String("dictation")) {
            // A missing has_audio counts as no audio. The upload is queued only if the archive
            // still has the file, with the creation time as its value, which uploadAudio sorts by
            // and checks against the age limit.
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

// Works from one snapshot of state and imports. Batches are settled one by one, so when a later
// batch fails, those already accepted stay settled.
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
    QMap<QString, AudiosDirtyEntry> dropped;
    const std::vector<AudioItemWire> items = pushableItems(state, imports, dropped);
    if (!dropped.isEmpty()) {
        // Comes before the write, so a run that is no longer allowed leaves the storage as it is.
        if (auto refused = runGuard(context))
            return *refused;
        std::lock_guard guard(m_lock);
        settlePushOutcome(storage, dropped, {}, {});
    }

    // Holds the latest 413 of a batch that could not be pinned on one item. The remaining batches
    // are still sent, and the run reports the failure at the end.
    std::optional<QString> remembered;
    for (const auto& batch : batchPushItems(items, device, kPushBatchItems, kPushBudget)) {
        if (auto refused = runGuard(context))
            return *refused;
        AudiosHTTPRequest request { "POST", endpoint(QStringLiteral("api/audios/push")), context.token,
            AudiosWire::pushBody(device, batch), QByteArrayLiteral("application/json"), std::nullopt };
        // An empty cancel flag falls back to m_quit.
        const AudiosHTTPResponse response = m_c.transport->send(request, cancel ? cancel : m_quit);
        if (auto refused = runGuard(context))
            return *refused;
        if (!response.error && response.status == 413) {
            const auto reason = AudiosWire::errorReason(response.data);
            // An item refused on its own would be refused again, so it is dropped. With several
            // items in the batch nothing tells which one was too much, so all of them stay dirty.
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
        // No results are settled here, so this batch and the ones after it stay dirty; the run
        // still counts as done unless a 413 was remembered.
        if (decoded->skipped) {
            qv::log(QStringLiteral("audios-sync: push saltato dal server (%1)").arg(qv::logValue(*decoded->skipped)));
            return remembered ? failed(*remembered) : RunOutcome { Outcome::done, {} };
        }
        settlePushResults(storage, state, batch, decoded->results);
    }
    return remembered ? failed(*remembered) : RunOutcome { Outcome::done, {} };
}

// MARK: remote audio deletes and uploads

std::optional<RunOutcome> AudiosSyncer::deleteRemoteAudio(const RunContext& context, const AudiosSyncStorage& storage)
{
    // Ids are copied out so the lock isn't held during requests. The method returns an outcome
    // only when runGuard refuses; a failed delete is logged, stays queued and doesn't stop the
    // others.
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
        // An id that fails validation can't go into a request path, so it is forgotten instead of
        // staying queued for good.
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
        // A 404 counts as success: the audio is already gone, as when an earlier delete worked but
        // its reply was lost.
        if (response.succeeded() || (!response.error && response.status == 404))
            forget(id);
        else
            qv::log(QStringLiteral("audios-sync: cancellazione audio %1 fallita (status %2), riprovo")
                        .arg(id, statusText(response)));
    }
    return std::nullopt;
}

// Uploads one file per request, oldest recording first. As with the deletes, only a refusal by
// runGuard is returned; upload failures are logged and do not fail the run.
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
        // Skipped without being dropped, because the pending delete decides what happens to this
        // audio.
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
        // The size is checked before reading, so an oversized file is never loaded into memory.
        // Missing and empty files are dropped as well.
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
        // Must come before the general 413 case below. A 413 with "quota_exceeded" concerns the
        // account's space, so the pass ends and the file stays queued; a 413 with another reason
        // concerns this file, which is dropped. A true result also means reason is set, so it can
        // be dereferenced.
        if (isAudiosCapRefusal(response.status, reason)) {
            // The monthly budget also holds back downloads for a while; the two storage limits
            // stop only the uploads.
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
        // Other failures, such as a 500 or no reply, keep the entry queued and move on to the next
        // file.
        qv::log(QStringLiteral("audios-sync: upload audio %1 fallito (status %2), riprovo più tardi")
                    .arg(id, statusText(response)));
    }
    return std::nullopt;
}

// Pauses for 300 seconds, five minutes, from the latest call. It takes m_lock itself, and
// uploadAudio calls it with the lock released.
void AudiosSyncer::pauseDownloads()
{
    std::lock_guard guard(m_lock);
    m_downloadsPausedUntil = now().addSecs(300);
}
