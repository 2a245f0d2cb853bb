#pragma once

#include "mainwindow/home/HomeDictationAudio.h"

#include <memory>

class AudioArchive;
class AudioRecorder;
class DictationRecords;
class EngineEnvironment;
struct DesktopFacilities;
namespace DictationReprocessor {
struct Parts;
}

// A stored dictation's audio in the program's archive (the signed-in account's), transcribed again through the
// dictation road's own recognizer and transforms over the records given, in the engines' environment given. Its
// recorder converts the clips with the desktop's audio tools; it never records.
class ArchiveHomeDictationAudio final : public HomeDictationAudio {
public:
    ArchiveHomeDictationAudio(std::shared_ptr<DictationRecords> records, std::shared_ptr<AudioArchive> archive,
        std::shared_ptr<const EngineEnvironment> engines, const DesktopFacilities& desktop);
    ~ArchiveHomeDictationAudio() override;

    [[nodiscard]] std::optional<QString> audioURL(const TranscriptionRecord& record) const override;
    void deleteAudio(const TranscriptionRecord& record) override;
    [[nodiscard]] std::variant<TranscriptionRecord, QString> reprocess(const TranscriptionRecord& record) override;
    [[nodiscard]] const std::shared_ptr<AudioArchive>& archive() const { return m_archive; }
    [[nodiscard]] const DictationReprocessor::Parts& reprocessing() const { return *m_reprocessing; }

private:
    std::unique_ptr<AudioRecorder> m_recorder; // before the parts that hold it
    std::shared_ptr<AudioArchive> m_archive;
    std::shared_ptr<DictationReprocessor::Parts> m_reprocessing;
};
