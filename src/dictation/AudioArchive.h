#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioTools;
class DispatchQueue;

// Keeps the audio of dictations the user chose to keep: one AAC file per history record
// (<record id>.m4a) in the account's "audio" folder.
class AudioArchive final {
public:
    // What the archive needs of a history record.
    struct RecordRef {
        QString id;
        std::optional<QString> audioFile;
    };
    struct Error {
        int code = 3;
        QString description;
    };

    // dir: the account's data folder + "/audio".
    explicit AudioArchive(QString dir, std::shared_ptr<AudioTools> tools = nullptr);
    // An archive whose folder follows followedDir, asked again at every use (the account's folder
    // changes with the signed-in account); setDirectory fixes it from then on.
    explicit AudioArchive(std::function<QString()> followedDir, std::shared_ptr<AudioTools> tools = nullptr);
    ~AudioArchive();
    AudioArchive(const AudioArchive&) = delete;
    AudioArchive& operator=(const AudioArchive&) = delete;

    // Called after a record's audio was deleted, on the deleting thread.
    std::function<void(const RecordRef&)> onDelete;

    // The archived file's name, or none (the dictation goes on without archived audio).
    std::optional<QString> archiveAudio(const QString& sourcePath, const QString& recordId);
    // Deletes the ".m4a" files that no record names or is archived under; returns how many. The
    // list must be the whole history: a record missing from it loses its audio.
    int pruneArchive(const QList<RecordRef>& records);
    [[nodiscard]] std::optional<QString> audioURL(const RecordRef& record);
    void deleteAudio(const RecordRef& record);
    void deleteAll();
    [[nodiscard]] std::optional<Error> decodeToWAV(const QString& sourcePath, const QString& destinationPath);
    void setDirectory(const QString& dir);
    [[nodiscard]] QString fileURL(const QString& name);
    [[nodiscard]] QString directory();

private:
    QString m_dir; // only on m_queue
    std::function<QString()> m_followedDir; // only on m_queue
    std::unique_ptr<DispatchQueue> m_queue;
    std::shared_ptr<AudioTools> m_tools;
};
