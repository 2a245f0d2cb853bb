#pragma once

#include "account/sync/SessionSyncAccount.h"
#include "account/sync/SyncSession.h"
#include "core/SlotInventory.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AccountToken;
class Clock;
class Scheduler;
class SessionSyncQueue;
class SyncTransport;
class UserDefaults;

// Delivers the session sync queue to the sync base in batches, oldest first, and removes exactly the
// batches the server accepted. One flush at a time; a failed batch is retried up to maxAttempts; a 401,
// a second failure or a change of the signed-in account ends the flush. All steps run on the serial
// queue "quenvale.sync-uploader"; completions run there too.
class SessionSyncUploader final {
public:
    using FlushCompletion = std::function<void(int sent, int remaining)>;
    using DeleteCompletion = std::function<void(bool confirmed)>;

    struct Config {
        SessionSyncQueue* queue = nullptr;
        std::shared_ptr<SyncTransport> transport;
        // Empty: its Null (logged), which uploads nothing.
        std::shared_ptr<const SessionSyncAccount> account;
        int batchSize = 50;
        int maxAttempts = 2;
        double backoffBase = 3.0; // seconds, times the attempt number
        QUrl uploadURL;
        // Required, as the scheduler is; an empty clock is the system clock.
        UserDefaults* defaults = nullptr;
        // Dates the last delivery.
        Clock* clock = nullptr;
        // Times the retry back-off; the retry itself runs on the uploader's queue.
        Scheduler* scheduler = nullptr;

        // This queue, the production transport (20 s), the program's account (ProgramSessionSyncAccount over this
        // token and the settings store), the sync base's api/sync/sessions, the given settings store, the system
        // clock and the given scheduler.
        [[nodiscard]] static Config production(SessionSyncQueue& queue, std::shared_ptr<const AccountToken> token,
            UserDefaults& defaults, Scheduler& scheduler);
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    explicit SessionSyncUploader(Config config);
    ~SessionSyncUploader();
    // What it asks of the account (its Null when none was given).
    [[nodiscard]] const SessionSyncAccount& account() const;
    SessionSyncUploader(const SessionSyncUploader&) = delete;
    SessionSyncUploader& operator=(const SessionSyncUploader&) = delete;

    // Whether sharing is allowed now in this store: shareWordsEnabled, the account's switch, then its consent.
    [[nodiscard]] static bool sharingAllowed(const UserDefaults& defaults);
    // The sync base followed by api/sync/sessions.
    [[nodiscard]] static QUrl sessionsURL(const QUrl& syncBase);
    // The JSON body of one batch: {"sessions": [...]}.
    [[nodiscard]] static QByteArray uploadBody(const QList<SyncSession>& batch);

    // A request that arrives while a flush runs starts nothing and gets that flush's outcome.
    void flush(FlushCompletion completion = {});
    // Deletes the account's synced sessions on the server, then clears the local queue whatever the
    // answer; the completion tells whether the server confirmed.
    void deleteServerData(DeleteCompletion completion = {});

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};
