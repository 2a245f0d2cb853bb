/*
 * Brings server changes down page by page and merges them into the local import list and the
 * dictation history. pullItems drives the loop: a page first has its epoch checked by
 * detectRemoteWipe, then goes through mergePulledPage, and then the new cursor is stored for the
 * next request. State files are read and rewritten under m_lock, while requests and history writes
 * run with it released. An epoch that differs from the stored one ends the pull, wipes the sync
 * storage and turns the sync switch off.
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

// Together with the page cap this bounds one pull to 50 requests of 200 items, 10,000 items asked
// for at most.
constexpr int kPullLimit = 200;
constexpr int kMaxPullPages = 50;

} // namespace

// MARK: pull

RunOutcome AudiosSyncer::pullItems(const RunContext& context, const AudiosSyncStorage& storage)
{
    qint64 cursor = 0;
    {
        std::lock_guard guard(m_lock);
        cursor = storage.loadState().cursor;
    }
    bool changed = false;
    // The exits below go through this, so synced() is emitted at most once per pull, and also when
    // a later page fails after an earlier one has changed something.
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
        // Checked again because the context can stop being valid while send blocks; a reply to a
        // refused run must not be merged.
        if (auto refused = runGuard(context))
            return finish(*refused);
        if (response.error || !response.status)
            return finish(failed(QStringLiteral("pull status nil")));
        // A refused request and an undecodable body both leave page empty, so a 200 with a bad
        // body is reported as "pull status 200".
        const auto page = response.succeeded() ? AudiosPullResponse::decode(*response.data) : std::nullopt;
        if (!page)
            return finish(failed(QStringLiteral("pull status ") + statusText(response)));
        if (page->malformed > 0)
            qv::log(QStringLiteral("audios-sync: %1 elementi malformati nella pagina, ignorati").arg(page->malformed));
        // Comes before the merge, so items of a new epoch are not mixed into data kept from the
        // old one.
        if (page->epoch && detectRemoteWipe(storage, *page->epoch)) {
            changed = true;
            return finish({ Outcome::remoteWipe, {} });
        }
        if (mergePulledPage(storage, page->items))
            changed = true;
        // The cursor never moves back: with 120 in hand, a page that says 90 leaves it at 120.
        cursor = std::max(page->cursor, cursor);
        editState(storage, [&](AudiosSyncState& state) { state.cursor = cursor; });
        if (!page->more)
            return finish({ Outcome::done, {} });
        // Reaching the cap still counts as done, because the cursor is already stored and the next
        // run goes on from there.
        if (++pages >= kMaxPullPages) {
            qv::log(QStringLiteral("audios-sync: pull interrotto dopo %1 pagine, riprende al prossimo giro")
                        .arg(kMaxPullPages));
            return finish({ Outcome::done, {} });
        }
    }
}

// Works in two phases. Under m_lock it compares the page with the stored state and saves imports
// and state; the history removals and updates are only collected there and applied after the lock
// is released. The result tells pullItems whether anything visible changed.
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
        // Entries from this page win over the stored list. An empty one means deleted earlier in
        // the page, so an import deleted and then sent again is treated as new.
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
                // The later stamp wins: a local change at 200 survives an item at 150 and stays
                // queued for push. On a tie the server's item is taken and the local mark dropped.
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
                    // Runs even without a list entry, so an audio file left without one goes too.
                    storage.removeImportedAudio(*key);
                    continue;
                }
                if (cached && cached->updated_at > item.updated_at)
                    continue;
                // Audio kept for the previous version no longer matches once its presence or type
                // differs, so it goes before the new entry replaces the old.
                if (cached && (cached->has_audio != item.has_audio || cached->audio_mime != item.audio_mime))
                    storage.removeImportedAudio(*key);
                AudioItemWire stored = item;
                stored.id = *key;
                changed.insert(*key, stored);
                importsChanged = true;
                continue;
            }
            // Dictations are only merged onto records the history already holds; an item for an
            // unknown id is skipped, not added.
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
            // A missing has_audio counts as false, so a queued upload stays until the server
            // reports the audio.
            if (item.has_audio.value_or(false))
                state.needsAudio.remove(*key);
            if (record->editStampMs() < item.updated_at) {
                TranscriptionRecord updated = *record;
                updated.title = item.title;
                // An empty text leaves the local finalText alone, while title and ai_text are
                // taken over even when empty.
                if (!item.text.isEmpty())
                    updated.finalText = item.text;
                updated.aiText = item.ai_text;
                updated.updatedAtMs = item.updated_at;
                updates.push_back(updated);
            }
        }
        // The cursor moves on only once the texts it passed are stored; otherwise the next pull brings them again.
        std::vector<AudiosImportChange> changes;
        // If the import list can't be saved, the state file is left as it was, and the dirty marks
        // removed above survive on disk.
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
        // Uses the record handed back by remove, not the copy collected earlier; when remove
        // returns nothing, the audio stays.
        m_c.archive->deleteAudio({ removed->id, removed->audioFile });
        changed = true;
    }
    // One save of the history for the whole page (a save per record made a 2,000-item pull take a minute).
    if (!updates.empty() && !m_c.history->replaceNewer(updates).empty())
        changed = true;
    return changed;
}

// Returns true only when a stored epoch differs, such as 7 stored and 8 received. With no state
// file, or a state without an epoch, the received one is adopted and the pull goes on.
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
        // Written after the wipe and with the new epoch, so the same epoch does not trigger a
        // second wipe later.
        storage.saveState(reset);
    }
    qv::log(QStringLiteral(
        "audios-sync: audio sincronizzati eliminati da un altro dispositivo, sync spenta su questo computer"));
    // Done after the lock's scope has closed, so whatever reacts to the switch or to stateChanged
    // does not run under m_lock.
    m_c.syncSwitch->setEnabled(false);
    writeSetting(*m_c.defaults, SettingsKeys::audiosSyncRemoteWipeOff, true);
    stateChanged();
    return true;
}

// Both values come from one load, so they belong to the same saved state; the epoch is empty if
// none has been stored.
std::pair<qint64, std::optional<qint64>> AudiosSyncer::cursorEpoch()
{
    std::lock_guard guard(m_lock);
    const AudiosSyncState state = AudiosSyncStorage(m_c.account->storageDir()).loadState();
    return { state.cursor, state.epoch };
}
