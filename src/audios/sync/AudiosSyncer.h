#pragma once

#include "core/SlotInventory.h"
#include "audios/sync/AudioItemWire.h"
#include "audios/sync/AudiosSyncAccount.h"
#include "audios/sync/AudiosSyncStorage.h"
#include "audios/sync/AudiosSyncSwitch.h"
#include "audios/sync/AudiosTransport.h"
#include "platform/DispatchQueue.h"
#include "platform/FileStamp.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

class AudioArchive;
class AudioTools;
class Clock;
class Scheduler;
class TranscriptionHistoryStore;
class UserDefaults;
struct TranscriptionRecord;

// The two-way sync of dictations and imported voice notes with the backend: when runs happen, one at a
// time, for whom, the phases in order (push, remote audio deletes, uploads, paged pull), back-off,
// the change hooks, the account and sync switches, the remote wipe and the imported items' operations.
class AudiosSyncer final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        done,
        disabled,
        signedOut,
        awaitingNotice,
        switching,
        alreadyRunning,
        stale,
        remoteWipe,
        failed
    };
    struct RunOutcome {
        Outcome kind = Outcome::done;
        QString text; // what failed, for failed
        bool operator==(const RunOutcome&) const = default;
    };
    struct RunContext {
        QString token;
        QString identity;
        QString dir;
        int session = 0;
    };
    enum class AudioFetchError { signedOut, disabled, awaitingNotice, notFound, network, temporarilyUnavailable };

    // An empty role gets its Null one.
    struct Config {
        std::shared_ptr<AudiosTransport> transport;
        QUrl baseURL;
        std::shared_ptr<AudiosSyncAccount> account;
        std::shared_ptr<AudiosSyncSwitch> syncSwitch;
        TranscriptionHistoryStore* history = nullptr;
        AudioArchive* archive = nullptr;
        UserDefaults* defaults = nullptr;
        // Empty: the system clock.
        Clock* clock = nullptr;
        double baseRetryDelay = 30;
        double maxRetryDelay = 900;
        bool autoSchedule = true;
        // Times the scheduled runs, which then run on the work queue; empty: no timed run, no retry.
        Scheduler* scheduler = nullptr;
        // Makes the playable copies (AAC in an MPEG-4 file) and tells whether the player can play a file (a
        // duration above zero); none: no file is made playable.
        std::shared_ptr<AudioTools> audioTools;

        // Every slot, for the production-wiring check.
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    explicit AudiosSyncer(Config config);
    ~AudiosSyncer() override;
    Q_DISABLE_COPY_MOVE(AudiosSyncer)

    // Its configuration, a Null role counted as empty.
    [[nodiscard]] SlotInventory slotInventory() const { return m_c.slotInventory(); }

    // Asks for a run after delay seconds; requests coalesce into one armed timer. Any thread.
    void scheduleSync(double delaySeconds);
    [[nodiscard]] std::variant<RunContext, RunOutcome> makeRunContext();
    [[nodiscard]] std::optional<RunOutcome> runGuard(const RunContext& context);
    // One run, on the caller's thread (blocking).
    RunOutcome runSync();
    // Pushes pending changes within limitSeconds (the sign-out awaits it); blocking.
    void pushPendingChanges(double limitSeconds);

    // Change hooks; the history's own changes arrive by themselves (the syncer follows Config::history).
    void noteHistoryChange(bool removal, const TranscriptionRecord& record);
    void noteArchiveAudioDeleted(const QString& recordId);

    // Account, sync switch, wipe.
    void beginIdentitySwitch();
    void applySyncIdentity(bool scheduleRun);
    void switchSync(bool on);
    // Deletes the account's synced data on the server; blocking; true when it and the local sync data are gone.
    bool wipeRemoteAudios();

    // Imported items.
    [[nodiscard]] std::vector<AudioItemWire> importedAudios();
    [[nodiscard]] static QString importTitle(const AudioItemWire& item);
    void renameImport(const QString& id, const QString& title);
    void deleteImport(const QString& id);
    void setImportSummary(const QString& id, const QString& text, const QString& title);
    // The local file of an import's audio, downloaded when missing; blocking.
    [[nodiscard]] std::variant<QString, AudioFetchError> fetchImportedAudio(const AudioItemWire& item);
    // A file the audio player can play: the file itself, or an AAC copy beside it; blocking and slow.
    [[nodiscard]] std::optional<QString> makePlayable(const QString& file);

    // The cursor and epoch the last run stored, for the live channel.
    [[nodiscard]] std::pair<qint64, std::optional<qint64>> cursorEpoch();
    [[nodiscard]] QString storageDir() const { return m_c.account->storageDir(); }
    [[nodiscard]] int failures() const { return m_failures; }
    [[nodiscard]] std::optional<QDateTime> retryAfter() const { return m_retryAfter; }
    // Waits until the blocks already queued on the work queue ran (tests).
    void drainWork();
    // At quit: no run starts any more, the request under way is cancelled, and the run (if any) is waited
    // for as it ends, so no run outlives the objects the program tears down.
    void shutdown();

    [[nodiscard]] static QString outcomeText(const RunOutcome& outcome);

    // Phases, public for their tests.
    void bootstrapDirty(
        const AudiosSyncStorage& storage, const std::vector<TranscriptionRecord>& records, const QDateTime& now);
    RunOutcome pushItems(const RunContext& context, const AudiosSyncStorage& storage, const CancelFlag& cancel = {});
    // The dirty entries as items to push, oldest change first; those with nothing left to push go to dropped.
    std::vector<AudioItemWire> pushableItems(const AudiosSyncState& state, const QMap<QString, AudioItemWire>& imports,
        QMap<QString, AudiosDirtyEntry>& dropped);
    // What the server answered for one batch: the entries it settled, and the dictations whose audio it wants.
    void settlePushResults(const AudiosSyncStorage& storage, const AudiosSyncState& state,
        const std::vector<AudioItemWire>& batch, const std::vector<AudiosPushResult>& results);
    std::optional<RunOutcome> deleteRemoteAudio(const RunContext& context, const AudiosSyncStorage& storage);
    std::optional<RunOutcome> uploadAudio(const RunContext& context, const AudiosSyncStorage& storage);
    RunOutcome pullItems(const RunContext& context, const AudiosSyncStorage& storage);

Q_SIGNALS:
    // Whether a run could start may have changed (switch, account, back-off). Emitted on the thread that changed it.
    void syncStateChanged();
    // The stored imports changed (a pull, a wipe, an edit, the account's switch): views read them again.
    // Emitted on the thread that changed them.
    void synced();

private:
    void noteOutcome(const RunOutcome& outcome);
    void arm(double seconds);
    void fire();
    RunOutcome runPass(const RunContext& context);
    [[nodiscard]] bool isSwitching(); // lock held
    void stateChanged();
    void pauseDownloads();
    void settlePushOutcome(const AudiosSyncStorage& storage, const QMap<QString, AudiosDirtyEntry>& settled,
        const QSet<QString>& noLongerNeeded, const QMap<QString, qint64>& needed);
    [[nodiscard]] bool detectRemoteWipe(const AudiosSyncStorage& storage, qint64 epoch);
    [[nodiscard]] bool mergePulledPage(const AudiosSyncStorage& storage, const std::vector<AudioItemWire>& items);
    [[nodiscard]] QUrl endpoint(const QString& path) const;
    [[nodiscard]] qint64 nowMs() const;
    // The clock's date in UTC, as the sync stamps its records.
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] std::optional<QString> validKey(const QString& id, const char* where) const;
    void editImport(const QString& id, const std::function<void(AudioItemWire&)>& change);
    // Reads the stored state, changes it and writes it back, under the lock (not held by the caller).
    void editState(const AudiosSyncStorage& storage, const std::function<void(AudiosSyncState&)>& edit);

    Config m_c;
    std::mutex m_lock;
    // The imports as stored now (lock held): read whole only once their file was replaced, else only the
    // journal's new lines.
    [[nodiscard]] const QMap<QString, AudioItemWire>& currentImports(const AudiosSyncStorage& storage);
    // Stores changes of the imports (lock held) and keeps the list in memory in step.
    bool saveImportChanges(const AudiosSyncStorage& storage, const std::vector<AudiosImportChange>& changes);

    // The imported items as last read, under m_lock.
    struct ImportsRead {
        QString path;
        FileStamp stamp;
        FileStamp journal;
        qint64 journalEnd = 0; // after the last journal line read
        QMap<QString, AudioItemWire> imports;
        std::optional<std::vector<AudioItemWire>> list; // newest first, built when asked
    };
    std::optional<ImportsRead> m_importsRead;
    bool m_running = false;
    bool m_rerunRequested = false;
    int m_session = 0;
    std::optional<QDateTime> m_switchingSince;
    std::optional<QDateTime> m_downloadsPausedUntil;
    // Only on the work queue.
    bool m_scheduled = false;
    std::atomic<bool> m_shutDown { false };
    // Set at quit: every request of a run carries it.
    CancelFlag m_quit = makeCancelFlag();
    int m_failures = 0;
    std::optional<QDateTime> m_retryAfter;
    QMetaObject::Connection m_historyChanges;
    // Expires with the syncer: an armed run that comes due after it went runs nothing. Before the work queue,
    // which goes first and finishes its blocks (one may still arm a run).
    std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
    DispatchQueue m_work { QStringLiteral("quenvale.audios-sync") };
};
