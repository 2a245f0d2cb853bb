#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioTools;
class DispatchQueue;

// Keeps the audio of dictations the user chose to keep: one AAC file per history record
// (<record id>.m4a) in the account's "audio" folder.
class AudioArchive final : public QObject {
    Q_OBJECT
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

    // dir: the account's data folder + "/audio". tools: what encodes and decodes; none: nothing is encoded
    // (an archive that only lists and deletes needs none).
    explicit AudioArchive(QString dir, std::shared_ptr<AudioTools> tools = nullptr);
    // An archive whose folder follows followedDir, asked again at every use (the account's folder
    // changes with the signed-in account); setDirectory fixes it from then on.
    explicit AudioArchive(std::function<QString()> followedDir, std::shared_ptr<AudioTools> tools = nullptr);
    ~AudioArchive() override;
    Q_DISABLE_COPY_MOVE(AudioArchive)

    // The archive of the signed-in account's data folder, following the account as the history does.
    [[nodiscard]] static std::shared_ptr<AudioArchive> ofSignedInAccount(std::shared_ptr<AudioTools> tools);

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

Q_SIGNALS:
    // A record's audio was deleted; told on the deleting thread.
    void audioDeleted(const QString& recordId);

private:
    QString m_dir; // only on m_queue
    std::function<QString()> m_followedDir; // only on m_queue
    std::unique_ptr<DispatchQueue> m_queue;
    std::shared_ptr<AudioTools> m_tools;
};
