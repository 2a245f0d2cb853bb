#pragma once

#include "mainwindow/home/HomeDictationAudio.h"

#include <memory>

class AudioArchive;
class DictationRecords;
class EngineEnvironment;
namespace DictationReprocessor {
struct Parts;
}

// A stored dictation's audio in the program's archive (the signed-in account's), transcribed again through the
// dictation road's own recognizer and transforms over the records given, in the engines' environment given.
class ArchiveHomeDictationAudio final : public HomeDictationAudio {
public:
    ArchiveHomeDictationAudio(std::shared_ptr<DictationRecords> records, std::shared_ptr<AudioArchive> archive,
        std::shared_ptr<const EngineEnvironment> engines);

    [[nodiscard]] std::optional<QString> audioURL(const TranscriptionRecord& record) const override;
    void deleteAudio(const TranscriptionRecord& record) override;
    [[nodiscard]] std::variant<TranscriptionRecord, QString> reprocess(const TranscriptionRecord& record) override;
    [[nodiscard]] const std::shared_ptr<AudioArchive>& archive() const { return m_archive; }
    [[nodiscard]] const DictationReprocessor::Parts& reprocessing() const { return *m_reprocessing; }

private:
    std::shared_ptr<AudioArchive> m_archive;
    std::shared_ptr<DictationReprocessor::Parts> m_reprocessing;
};
