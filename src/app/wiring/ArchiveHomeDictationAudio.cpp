#include "app/wiring/ArchiveHomeDictationAudio.h"

#include "dictation/AudioArchive.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/DictationReprocessor.h"
#include "dictation/pipeline/PipelineServices.h"
#include "dictation/pipeline/SharedAudioArchive.h"

namespace {

AudioArchive::RecordRef archiveRef(const TranscriptionRecord& record)
{
    return { record.id, record.audioFile };
}

} // namespace

ArchiveHomeDictationAudio::ArchiveHomeDictationAudio(std::shared_ptr<DictationRecords> records)
    : m_reprocessing(std::make_shared<DictationReprocessor::Parts>())
{
    // The re-run never records: the recorder only completes the services' signature.
    static AudioRecorder recorder;
    m_reprocessing->services = PipelineServices::production(recorder, std::move(records));
    m_reprocessing->audioFile
        = [](const TranscriptionRecord& record) { return sharedAudioArchive().audioURL(archiveRef(record)); };
    m_reprocessing->decodeToWAV = [](const QString& source, const QString& wav) -> std::optional<QString> {
        if (const auto error = sharedAudioArchive().decodeToWAV(source, wav))
            return error->description;
        return std::nullopt;
    };
}

std::optional<QString> ArchiveHomeDictationAudio::audioURL(const TranscriptionRecord& record) const
{
    return sharedAudioArchive().audioURL(archiveRef(record));
}

void ArchiveHomeDictationAudio::deleteAudio(const TranscriptionRecord& record)
{
    sharedAudioArchive().deleteAudio(archiveRef(record));
}

std::variant<TranscriptionRecord, QString> ArchiveHomeDictationAudio::reprocess(const TranscriptionRecord& record)
{
    auto outcome = DictationReprocessor::reprocessDictation(*m_reprocessing, record);
    if (const auto* error = std::get_if<DictationReprocessor::Error>(&outcome))
        return error->failure ? DictationReprocessor::userText(*error->failure) : error->description;
    return std::get<TranscriptionRecord>(std::move(outcome));
}
