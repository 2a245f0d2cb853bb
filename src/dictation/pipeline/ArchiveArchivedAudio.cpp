/*
 * Answers the ArchivedAudio questions from a shared AudioArchive: a record's id and file name
 * become an archive lookup, and a decoding error is reduced to its description, none meaning
 * success.
 */
#include "dictation/pipeline/ArchiveArchivedAudio.h"

#include "dictation/AudioArchive.h"

ArchiveArchivedAudio::ArchiveArchivedAudio(std::shared_ptr<AudioArchive> archive)
    : m_archive(std::move(archive))
{
}

std::optional<QString> ArchiveArchivedAudio::audioFile(const TranscriptionRecord& record)
{
    return m_archive->audioURL({ record.id, record.audioFile });
}

std::optional<QString> ArchiveArchivedAudio::decodeToWAV(const QString& source, const QString& wav)
{
    if (const auto error = m_archive->decodeToWAV(source, wav))
        return error->description;
    return std::nullopt;
}
