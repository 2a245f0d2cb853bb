#pragma once

#include "core/SlotInventory.h"
#include "history/TranscriptionRecord.h"

#include <QString>

#include <memory>
#include <optional>

class AudioArchive;

// The audio files kept for dictations: where a dictation's audio is, the file behind an archive name, and
// deleting a dictation's audio.
class RecordAudioFiles {
public:
    virtual ~RecordAudioFiles() = default;
    // None when the dictation has no audio kept.
    [[nodiscard]] virtual std::optional<QString> audioURL(const TranscriptionRecord& record) = 0;
    [[nodiscard]] virtual QString archiveFile(const QString& archiveName) = 0;
    virtual void deleteAudio(const TranscriptionRecord& record) = 0;
};

// The files of an audio archive.
class ArchiveRecordAudioFiles final : public RecordAudioFiles {
public:
    explicit ArchiveRecordAudioFiles(std::shared_ptr<AudioArchive> archive);
    [[nodiscard]] std::optional<QString> audioURL(const TranscriptionRecord& record) override;
    [[nodiscard]] QString archiveFile(const QString& archiveName) override;
    void deleteAudio(const TranscriptionRecord& record) override;
    [[nodiscard]] const std::shared_ptr<AudioArchive>& archive() const { return m_archive; }

private:
    std::shared_ptr<AudioArchive> m_archive;
};

// No archive: no dictation has audio, nothing is exported or deleted.
class NullRecordAudioFiles final : public RecordAudioFiles, public NullRole {
public:
    [[nodiscard]] std::optional<QString> audioURL(const TranscriptionRecord&) override { return std::nullopt; }
    [[nodiscard]] QString archiveFile(const QString&) override { return {}; }
    void deleteAudio(const TranscriptionRecord& record) override;
};
