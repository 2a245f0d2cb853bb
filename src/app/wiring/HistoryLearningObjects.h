#pragma once

#include <memory>

class HistoryDictationRecords;
class QVDictationPlayer;

// The history and learning subsystems' long-lived objects: built once by the program's start and handed by
// constructor to those that use them, so the pipeline and the re-transcription share one edit watch and one
// re-dictation memory, and the home page and the audios section one player.
struct HistoryLearningObjects {
    std::shared_ptr<HistoryDictationRecords> records; // the dictation road's history, counters and edit watch
    std::shared_ptr<QVDictationPlayer> player;

    [[nodiscard]] static std::shared_ptr<const HistoryLearningObjects> production();
};
