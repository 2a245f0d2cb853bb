#pragma once

#include "platform/AtomicFile.h"
#include "platform/UnsavedChanges.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DispatchQueue;

// The stores whose last write did not reach the disk. Each keeps its data in memory and leaves here a way to
// write it again; the registry tries every few seconds until the write lands (space or permission came back).
// The first failure of a store, and its recovery, are posted as notifications the shell shows the user.
// Safe from any thread; a store reports from its own queue and its retry may wait on that queue.
class UnsavedWrites final {
public:
    // Payload: "store" (what was not saved, in the user's words), "path", "error" (the system's words, for the
    // log), "errno" (the failing call's, 0 when none said: the cause the user is told).
    static inline const QString failedNotification = QStringLiteral("qvStoreWriteFailed");
    // Payload: "store", "path".
    static inline const QString savedNotification = QStringLiteral("qvStoreWriteSaved");

    // Payload: "store", "path" (the damaged file), "copy" (where it was set aside).
    static inline const QString setAsideNotification = QStringLiteral("qvDamagedFileSetAside");

    struct SetAside {
        QString store;
        QString path;
        QString copy;
    };

    // Payload: "store", "path" (the file that cannot be read), "error" (the system's words), "errno".
    static inline const QString unreadableNotification = QStringLiteral("qvFileUnreadable");

    struct Unreadable {
        QString store;
        QString path;
        FileError error;
    };

    // Answers true once the store's data is on disk.
    using Retry = std::function<bool()>;

    explicit UnsavedWrites(std::chrono::milliseconds retryEvery = std::chrono::seconds(5));
    ~UnsavedWrites();
    UnsavedWrites(const UnsavedWrites&) = delete;
    UnsavedWrites& operator=(const UnsavedWrites&) = delete;

    static UnsavedWrites& shared();

    // key: one per store and file, so two accounts' files are two entries. retry may be empty: the store
    // writes again on its own (its next change or sync), and only the user is told meanwhile. changes: what the
    // store owes its file as of this failure (UnsavedChanges), kept aside at quit if it is still unwritten then;
    // form: how they land without the store (UnsavedFallback::objectForm), empty when the store merges them.
    void failed(const QString& key, const QString& store, const QString& path, const FileError& error, Retry retry,
        std::optional<UnsavedChanges> changes = std::nullopt, const QString& form = {});
    void saved(const QString& key);
    // The store goes away: its entry is dropped without a word, and no retry of it runs after this returns.
    void forget(const QString& key);
    // The store gives up on that data (it moved to another file) but lives on: dropped without a word or a wait.
    void abandon(const QString& key);
    // Tries every store that has a retry now; true when none is left waiting. Never call from a store's own queue.
    bool retryNow();
    // What is still unsaved, as "store (path): error" lines.
    [[nodiscard]] QStringList pending() const;
    // Whether a store other than the entry key still owes path a write.
    [[nodiscard]] bool owed(const QString& path, const QString& exceptKey) const;
    // At quit: every retry gets one last try; the changes of each store still failing are added to what the
    // fall-back folder keeps (UnsavedFallback). Answers those stores' names with the errno of their last failure, for
    // the notice.
    struct Unsaved {
        QString store;
        QString path;
        int code = 0;
        bool keptAside = false;
    };
    std::vector<Unsaved> lastAttempt();

    // A store could not read its file and set it aside to start afresh: logged, kept for the shell and posted,
    // so the user learns what was set aside and where the copy is, even when it happened before the shell
    // was listening (the settings are read first of all).
    void setAside(const QString& store, const QString& path, const QString& copy);
    // The files set aside so far.
    [[nodiscard]] std::vector<SetAside> setAsideSoFar() const;
    // A store cannot read its file at all (its owner or permissions): the store leaves it as it is and keeps
    // its changes in memory; kept and posted once per file, for the shell to tell the user what to do.
    void unreadable(const QString& store, const QString& path, const FileError& error);
    [[nodiscard]] std::vector<Unreadable> unreadableSoFar() const;

private:
    struct Entry {
        QString store;
        QString path;
        FileError error;
        Retry retry;
        std::optional<UnsavedChanges> changes;
        QString form;
    };
    void scheduleRetry();

    mutable std::mutex m_mutex;
    std::map<QString, Entry> m_entries;
    std::vector<SetAside> m_setAside;
    std::vector<Unreadable> m_unreadable;
    bool m_retryScheduled = false;
    const std::chrono::milliseconds m_retryEvery;
    std::unique_ptr<DispatchQueue> m_queue;
};
