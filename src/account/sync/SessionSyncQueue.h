#pragma once

#include "account/sync/SyncSession.h"

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DispatchQueue;
class UserDefaults;
struct FileError;

// The per-account file of dictation sessions waiting for upload (sync-queue.jsonl, one JSON object a
// line, oldest first, at most cap records). A session is appended as one synced line; the file is rewritten
// whole only when sessions leave it. Every operation runs synchronously on the queue's own serial
// queue; never call one from that queue. A queue built on a base folder follows the signed-in account;
// one built on a fixed file ignores account changes.
class SessionSyncQueue final {
public:
    using ScopeProvider = std::function<QString()>;

    // Follows the account signed in to defaults below baseDirectory (the support folder), at each of its
    // accountSwitched; scope defaults to that account's scope.
    SessionSyncQueue(UserDefaults& defaults, const QString& baseDirectory, int cap, ScopeProvider scope = {});
    // Bound to one file.
    SessionSyncQueue(const QString& fileURL, int cap, std::nullptr_t fixedFile);
    ~SessionSyncQueue();
    SessionSyncQueue(const SessionSyncQueue&) = delete;
    SessionSyncQueue& operator=(const SessionSyncQueue&) = delete;

    // sync-queue.jsonl of the scope below base ("anon": in base itself).
    [[nodiscard]] static QString fileFor(const QString& baseDirectory, const QString& scope);

    // False when a record with that id is already queued, or when the session did not reach the disk
    // (it then waits in memory and is written when the disk takes it). scope: the account the session was made
    // under; a session never lands in another account's file, whoever is signed in when it arrives.
    bool append(const SyncSession& session, const std::optional<QString>& scope = std::nullopt);
    [[nodiscard]] QList<SyncSession> pending();
    [[nodiscard]] int count();
    // scope: the account whose file to settle (a reply for a batch sent before an account change
    // settles the file it was read from); none for the file in use.
    void remove(const QSet<QString>& ids, const std::optional<QString>& scope = std::nullopt);
    void clear();
    void reattachToActiveUser();
    [[nodiscard]] QString fileURL();
    // The scope of the file in use; "anon" for a fixed-file queue.
    [[nodiscard]] QString attachedScope();

private:
    struct File {
        QString path;
        std::optional<QList<SyncSession>> cache;
        bool unwritable = false; // an unreadable file that could not be set aside is never overwritten
        bool dirty = false; // the list holds sessions the file does not: the next write rewrites it whole
        bool holdsBrokenLines = false; // lines that did not decode leave at the next write, a whole one
    };

    QList<SyncSession>& load(File& file);
    // True once a copy of the file keeps the lines that did not decode.
    bool keepBrokenLines(File& file, qsizetype broken);
    // True once the list is on disk.
    bool persist(File& file, QList<SyncSession> list);
    bool appendLine(File& file, const SyncSession& session);
    void noteUnsaved(File& file, const FileError& error);
    void noteSaved(File& file);
    [[nodiscard]] QString unsavedKey() const;
    // On the serial queue: follows the signed-in account when it changed since the last operation.
    void followActiveUser();
    // The file of the scope given, the one in use when none or equal.
    File& fileOf(const std::optional<QString>& scope, File& other);

    int m_cap;
    std::optional<QString> m_identityBase;
    ScopeProvider m_scope;
    QString m_attachedScope;
    File m_file;
    std::unique_ptr<DispatchQueue> m_queue;
    QMetaObject::Connection m_accountSwitch;
};
