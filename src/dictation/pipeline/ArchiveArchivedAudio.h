/*
 * Adapts a shared AudioArchive to the ArchivedAudio interface through which a re-run reads kept
 * audio.
 */
#pragma once

#include "dictation/pipeline/ArchivedAudio.h"

#include <memory>

class AudioArchive;

// The audio archive the program keeps the dictations' audio in.
class ArchiveArchivedAudio final : public ArchivedAudio {
public:
    explicit ArchiveArchivedAudio(std::shared_ptr<AudioArchive> archive);
    [[nodiscard]] std::optional<QString> audioFile(const TranscriptionRecord& record) override;
    [[nodiscard]] std::optional<QString> decodeToWAV(const QString& source, const QString& wav) override;
    // The adapter must be built with a non-null archive, since this dereferences the pointer.
    [[nodiscard]] const AudioArchive& archive() const { return *m_archive; }

private:
    std::shared_ptr<AudioArchive> m_archive;
};
