#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AtomicFileWriter;
class Database;
class FilesRemovedOnCommit;

// The synced audio items of each account, a revision counter and an epoch per account, and the
// audio files in a folder beside the database (one per item, written through a temporary file).
class AudiosStore final {
public:
    explicit AudiosStore(Database& database);

    // Called after every change with the account, its new revision and epoch and the device that
    // made it (empty when unknown); the live channel announces it.
    std::function<void(const QString& account, qint64 rev, qint64 epoch, const QString& device)> onChange;

    struct PushResult {
        bool applied = false;
        std::optional<qint64> rev;
        bool hasAudio = false;
        bool error = false;
    };
    struct Page {
        QJsonArray items;
        qint64 cursor = 0;
        bool more = false;
        qint64 epoch = 1;
    };
    struct Audio {
        QString path;
        QString mime;
    };
    // diskRefused: the disk would not let the file go (its words in the caller's diskRefusal); nothing changed.
    enum class Removal { removed, missing, failed, diskRefused };
    // Why an upload was not stored: the disk refused the file (507, with the system's words), or the database
    // did (a full disk said as the file's is).
    struct UploadFailure {
        bool storage = false;
        QString reason;
    };

    [[nodiscard]] static bool isSafeId(const QString& id);

    // A device's batch (ids already checked), stored in one transaction and announced once; none when the
    // store failed, and then nothing of the batch is kept, the audio of the items it deletes included. The
    // audio files it deletes go only once it has committed. *diskRefusal is set when the disk refused to let
    // one of them go.
    [[nodiscard]] std::optional<QList<PushResult>> pushBatch(const QString& account,
        const QList<std::pair<QString, QJsonObject>>& items, const QString& device, QString* diskRefusal);
    [[nodiscard]] std::optional<Page> page(const QString& account, qint64 since, int limit);
    // A file to stream an upload into, beside the stored one, which it replaces only once it is whole on the
    // disk and the database took it; none when the account has no such item.
    [[nodiscard]] std::unique_ptr<AtomicFileWriter> beginUpload(const QString& account, const QString& id);
    // None once the audio is stored; else the stored audio and its row are as they were.
    std::optional<UploadFailure> finishUpload(const QString& account, const QString& id, AtomicFileWriter& file,
        const QString& mime, qint64 bytes, const QString& device);
    [[nodiscard]] std::optional<Audio> audioFile(const QString& account, const QString& id);
    // The row says so and the file is gone, or neither.
    Removal removeAudio(const QString& account, const QString& id, const QString& device, QString* diskRefusal);
    // Deletes every item and file of the account and starts a new epoch, which it returns; none when it could
    // not, and then nothing is gone (*diskRefusal set when the disk kept the files).
    std::optional<qint64> wipe(const QString& account, const QString& device, QString* diskRefusal);
    // Removes the account's audio files (its rows go with the account); false when some remain.
    bool forgetAccount(const QString& account);
    // The account's current revision and epoch.
    [[nodiscard]] std::pair<qint64, qint64> position(const QString& account);

private:
    bool prepare();
    // Files a run left aside when it ended mid-change: back when their row still names them, else deleted.
    void settleLeftovers();
    [[nodiscard]] QString audioFolder(const QString& account) const;
    // Raises the account's revision (lock held); none on failure.
    std::optional<qint64> nextRev(const QString& account);
    void announce(const QString& account, const QString& device);
    // One item's push inside the caller's lock (and transaction).
    PushResult pushLocked(const QString& account, const QString& id, const QJsonObject& item,
        FilesRemovedOnCommit& removed, QString* diskRefusal);

    Database& m_database;
    bool m_prepared = false;
};
