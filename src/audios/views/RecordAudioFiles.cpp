/*
 * Forwards audio lookups and deletions to a shared AudioArchive, which gets only a record's id and
 * audio file name. The archive is called without a null check, so a program without one uses
 * NullRecordAudioFiles instead.
 */
#include "audios/views/RecordAudioFiles.h"

#include "dictation/AudioArchive.h"
#include "platform/Log.h"

namespace {
AudioArchive::RecordRef archiveRef(const TranscriptionRecord& record)
{
    return { record.id, record.audioFile };
}
} // namespace

ArchiveRecordAudioFiles::ArchiveRecordAudioFiles(std::shared_ptr<AudioArchive> archive)
    : m_archive(std::move(archive))
{
}

std::optional<QString> ArchiveRecordAudioFiles::audioURL(const TranscriptionRecord& record)
{
    return m_archive->audioURL(archiveRef(record));
}

QString ArchiveRecordAudioFiles::archiveFile(const QString& archiveName)
{
    return m_archive->fileURL(archiveName);
}

void ArchiveRecordAudioFiles::deleteAudio(const TranscriptionRecord& record)
{
    m_archive->deleteAudio(archiveRef(record));
}

void NullRecordAudioFiles::deleteAudio(const TranscriptionRecord& record)
{
    // Logs the record's id because the caller gets no result telling it that nothing was deleted.
    qv::log(QStringLiteral("audio: nessun archivio collegato, audio di %1 non cancellato").arg(record.id));
}
