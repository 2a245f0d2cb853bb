#pragma once

#include "mainwindow/home/HomeDictationAudio.h"

#include <memory>

class DictationRecords;
namespace DictationReprocessor {
struct Parts;
}

// A stored dictation's audio in the program's archive (the signed-in account's), transcribed again through the
// dictation road's own recognizer and transforms over the records given.
class ArchiveHomeDictationAudio final : public HomeDictationAudio {
public:
    explicit ArchiveHomeDictationAudio(std::shared_ptr<DictationRecords> records);

    [[nodiscard]] std::optional<QString> audioURL(const TranscriptionRecord& record) const override;
    void deleteAudio(const TranscriptionRecord& record) override;
    [[nodiscard]] std::variant<TranscriptionRecord, QString> reprocess(const TranscriptionRecord& record) override;

private:
    std::shared_ptr<DictationReprocessor::Parts> m_reprocessing;
};
