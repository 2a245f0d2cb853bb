#pragma once

#include "dictation/pipeline/ArchivedAudio.h"

class AudioArchive;

// The audio archive the program keeps the dictations' audio in. The archive must outlive this.
class ArchiveArchivedAudio final : public ArchivedAudio {
public:
    explicit ArchiveArchivedAudio(AudioArchive& archive);
    [[nodiscard]] std::optional<QString> audioFile(const TranscriptionRecord& record) override;
    [[nodiscard]] std::optional<QString> decodeToWAV(const QString& source, const QString& wav) override;
    [[nodiscard]] const AudioArchive& archive() const { return m_archive; }

private:
    AudioArchive& m_archive;
};
