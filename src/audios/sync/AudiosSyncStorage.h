#pragma once

#include "audios/sync/AudioItemWire.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

// One pending local change.
struct AudiosDirtyEntry {
    QString kind;
    qint64 updatedAt = 0;
    qint64 createdAt = 0;
    bool deleted = false;
    std::optional<QString> device;
    std::optional<QString> platform;
    bool operator==(const AudiosDirtyEntry&) const = default;
};

struct AudiosSyncState {
    qint64 cursor = 0;
    QMap<QString, AudiosDirtyEntry> dirty;
    bool bootstrapped = false;
    std::optional<qint64> epoch;
    QMap<QString, qint64> needsAudio;
    QMap<QString, qint64> audioDeletes;
    bool operator==(const AudiosSyncState&) const = default;

    [[nodiscard]] QByteArray encoded() const;
    [[nodiscard]] static std::optional<AudiosSyncState> decode(const QByteArray& data);
};

// One change of the imports list: the item now stored under key, or none when it was removed.
struct AudiosImportChange {
    QString key;
    std::optional<AudioItemWire> item;
    bool operator==(const AudiosImportChange&) const = default;
};

// The audios sync's files in one account's data folder. No memory and no lock of its own: the
// syncer holds its lock around every read-modify-write.
class AudiosSyncStorage final {
public:
    explicit AudiosSyncStorage(QString dir)
        : m_dir(std::move(dir))
    {
    }

    [[nodiscard]] const QString& dir() const { return m_dir; }
    [[nodiscard]] QString stateFile() const;
    [[nodiscard]] QString importsFile() const;
    // The changes made since the imports file was last written whole, one line each.
    [[nodiscard]] QString importsJournalFile() const;
    [[nodiscard]] QString audioFolder() const;

    // The empty state when the file is missing. A file that cannot be decoded is moved aside first
    // (its pending changes stay readable there) so the next save never replaces it.
    [[nodiscard]] AudiosSyncState loadState() const;
    // False (logged and reported to the user) when the file could not be written; the old file stays.
    bool saveState(const AudiosSyncState& state) const;
    // Keys are lower-case ids: the imports file with the journal's changes on top. An undecodable file is
    // moved aside (with its journal) and the pull cursor goes back to 0, so the next pull brings the imports
    // again. A journal line that cannot be read (the last one, cut by a crash) is skipped with a log line.
    // journalEnd: where the journal's last whole line ends.
    [[nodiscard]] QMap<QString, AudioItemWire> loadImports(qint64* journalEnd = nullptr) const;
    // The journal's changes from a byte offset on, and the offset after its last whole line.
    struct JournalRead {
        std::vector<AudiosImportChange> changes;
        qint64 end = 0;
    };
    [[nodiscard]] JournalRead readImportsJournal(qint64 from) const;
    // Writes the whole list (as it stands with every change) and drops the journal.
    bool saveImports(const QMap<QString, AudioItemWire>& imports) const;
    // Appends changes to the journal, at a cost of their size; once the journal outgrows half the file, writes
    // imports (the list after the changes) whole instead. False (reported) when nothing could be written.
    bool saveImportChanges(
        const QMap<QString, AudioItemWire>& imports, const std::vector<AudiosImportChange>& changes) const;
    void wipe() const;
    // The fetched audio (id + "." + an extension) and its playable copy (id + ".playable.m4a"), by lower-cased
    // name; files of an id that goes on with a dot ("abc.def" beside "abc") stay.
    void removeImportedAudio(const QString& id) const;

private:
    enum class Write { whole, append };
    static bool saveReported(const QString& path, const QByteArray& bytes, Write write = Write::whole);
    // A file whose content another write superseded: what it still owed the disk is dropped.
    static void dropUnwritten(const QString& path);
    QString m_dir;
};

// The file extension (without its dot) for an audio MIME type; "bin" for anything unknown.
[[nodiscard]] QString audioFileExtension(const std::optional<QString>& mime);
