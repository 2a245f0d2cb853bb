/*
 * Serves the home's stored dictations from the audio archive: finding and deleting a clip go
 * straight to the archive, while transcribing again runs through the reprocessor. The reprocessing
 * parts are assembled once, in the constructor, and reused for each record.
 */
#include "app/wiring/ArchiveHomeDictationAudio.h"

#include "app/wiring/MainWindowPages.h"
#include "dictation/AudioArchive.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/DictationReprocessor.h"
#include "platform/DesktopFacilities.h"

namespace {

// The archive needs only the id and the file name, not the whole record.
AudioArchive::RecordRef archiveRef(const TranscriptionRecord& record)
{
    return { record.id, record.audioFile };
}

} // namespace

// Members are initialized in declaration order: the recorder exists before the parts that refer to
// it, and m_archive copies its pointer before the parts take archive by move.
ArchiveHomeDictationAudio::ArchiveHomeDictationAudio(std::shared_ptr<DictationRecords> records,
    std::shared_ptr<AudioArchive> archive, std::shared_ptr<const EngineEnvironment> engines,
    const DesktopFacilities& desktop)
    : m_recorder(std::make_unique<AudioRecorder>(desktop.audioCapture, desktop.audioTools))
    , m_archive(archive)
    , m_reprocessing(std::make_shared<DictationReprocessor::Parts>(
          MainWindowPages::reprocessParts(*m_recorder, std::move(records), std::move(archive), std::move(engines))))
{
}

// Defined here because the header only declares AudioRecorder, and unique_ptr needs the full type
// to delete it.
ArchiveHomeDictationAudio::~ArchiveHomeDictationAudio() = default;

std::optional<QString> ArchiveHomeDictationAudio::audioURL(const TranscriptionRecord& record) const
{
    return m_archive->audioURL(archiveRef(record));
}

void ArchiveHomeDictationAudio::deleteAudio(const TranscriptionRecord& record)
{
    m_archive->deleteAudio(archiveRef(record));
}

std::variant<TranscriptionRecord, QString> ArchiveHomeDictationAudio::reprocess(const TranscriptionRecord& record)
{
    auto outcome = DictationReprocessor::reprocessDictation(*m_reprocessing, record);
    // The text alternative of the result means failure: a known failure gives its user text, any
    // other error its own description.
    if (const auto* error = std::get_if<DictationReprocessor::Error>(&outcome))
        return error->failure ? DictationReprocessor::userText(*error->failure) : error->description;
    return std::get<TranscriptionRecord>(std::move(outcome));
}
