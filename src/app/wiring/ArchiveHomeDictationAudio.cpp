#include "app/wiring/ArchiveHomeDictationAudio.h"

#include "app/wiring/MainWindowPages.h"
#include "dictation/AudioArchive.h"
#include "dictation/pipeline/DictationReprocessor.h"

namespace {

AudioArchive::RecordRef archiveRef(const TranscriptionRecord& record)
{
    return { record.id, record.audioFile };
}

} // namespace

ArchiveHomeDictationAudio::ArchiveHomeDictationAudio(std::shared_ptr<DictationRecords> records,
    std::shared_ptr<AudioArchive> archive, std::shared_ptr<const EngineEnvironment> engines)
    : m_archive(archive)
    , m_reprocessing(std::make_shared<DictationReprocessor::Parts>(
          MainWindowPages::reprocessParts(std::move(records), std::move(archive), std::move(engines))))
{
}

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
    if (const auto* error = std::get_if<DictationReprocessor::Error>(&outcome))
        return error->failure ? DictationReprocessor::userText(*error->failure) : error->description;
    return std::get<TranscriptionRecord>(std::move(outcome));
}
