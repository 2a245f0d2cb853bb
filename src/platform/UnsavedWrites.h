#pragma once

#include "platform/AtomicFile.h"
#include "platform/UnsavedChanges.h"

#include <QObject>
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
// The first failure of a store, and its recovery, are signalled for the shell to show the user.
// Safe from any thread; a store reports from its own queue and its retry may wait on that queue. The signals are
// emitted on the reporting thread: a receiver on another thread hears them queued.
class UnsavedWrites final : public QObject {
    Q_OBJECT
public:
    struct SetAside {
        QString store;
        QString path;
        QString copy;
    };

    struct Unreadable {
        QString store;
        QString path;
        FileError error;
    };

    // Answers true once the store's data is on disk.
    using Retry = std::function<bool()>;

    explicit UnsavedWrites(std::chrono::milliseconds retryEvery = std::chrono::seconds(5));
    ~UnsavedWrites() override;
    Q_DISABLE_COPY_MOVE(UnsavedWrites)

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

    // A store could not read its file and set it aside to start afresh: logged, kept for the shell and signalled,
    // so the user learns what was set aside and where the copy is, even when it happened before the shell
    // was listening (the settings are read first of all).
    void setAside(const QString& store, const QString& path, const QString& copy);
    // The files set aside so far.
    [[nodiscard]] std::vector<SetAside> setAsideSoFar() const;
    // A store cannot read its file at all (its owner or permissions): the store leaves it as it is and keeps
    // its changes in memory; kept and signalled once per file, for the shell to tell the user what to do.
    void unreadable(const QString& store, const QString& path, const FileError& error);
    [[nodiscard]] std::vector<Unreadable> unreadableSoFar() const;

Q_SIGNALS:
    // A store's first failed write since it last landed: store is what was not saved, in the user's words; error
    // holds the system's words (for the log) and the failing call's errno (the cause the user is told).
    void writeFailed(const QString& store, const QString& path, const FileError& error);
    // The store's data reached the disk after a failure.
    void writeSaved(const QString& store, const QString& path);
    // path was damaged and set aside as copy.
    void fileSetAside(const QString& store, const QString& path, const QString& copy);
    // path cannot be read at all (its owner or mode).
    void fileUnreadable(const QString& store, const QString& path, const FileError& error);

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
