#pragma once

#include "audios/sync/AudioItemWire.h"

#include <QMap>
#include <QString>

#include <optional>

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
    [[nodiscard]] QString audioFolder() const;

    // The empty state when the file is missing. A file that cannot be decoded is moved aside first
    // (its pending changes stay readable there) so the next save never replaces it.
    [[nodiscard]] AudiosSyncState loadState() const;
    // False (logged and reported to the user) when the file could not be written; the old file stays.
    bool saveState(const AudiosSyncState& state) const;
    // Keys are lower-case ids. An undecodable file is moved aside and the pull cursor goes back to 0,
    // so the next pull brings the imports again.
    [[nodiscard]] QMap<QString, AudioItemWire> loadImports() const;
    bool saveImports(const QMap<QString, AudioItemWire>& imports) const;
    void wipe() const;
    // The fetched audio (id + "." + an extension) and its playable copy (id + ".playable.m4a"), by lower-cased
    // name; files of an id that goes on with a dot ("abc.def" beside "abc") stay.
    void removeImportedAudio(const QString& id) const;

private:
    static bool saveReported(const QString& path, const QByteArray& bytes);
    QString m_dir;
};

// The file extension (without its dot) for an audio MIME type; "bin" for anything unknown.
[[nodiscard]] QString audioFileExtension(const std::optional<QString>& mime);
