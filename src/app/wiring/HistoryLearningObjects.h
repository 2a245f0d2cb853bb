#pragma once

#include "history/HistoryStores.h"
#include "platform/DesktopFacilities.h"

#include <memory>

class AccountToken;
class AudioArchive;
class EngineEnvironment;
class HistoryDictationRecords;
class QVDictationPlayer;
class UserDefaults;

// The history and learning subsystems' long-lived objects: built once by the program's start and handed by
// constructor to those that use them, so the pipeline, the home page, the audios sync, the privacy actions and
// the statistics share one history and one set of lifetime counters, the pipeline and the re-transcription one
// edit watch and one re-dictation memory, and the home page and the audios section one player. The engines'
// environment reads that history's dictations: the one every engine call runs in (the dictation road, its
// re-transcription, the engines' servers, the reviewer's and the voice shortcut's local model, the style pack's
// rewriting).
struct HistoryLearningObjects {
    HistoryStores stores; // the account's history, its lifetime counters, their push and the account's follow-up
    std::shared_ptr<AudioArchive> archive; // the kept dictations' audio, following the signed-in account
    std::shared_ptr<HistoryDictationRecords> records; // the dictation road's history, counters and edit watch
    std::shared_ptr<QVDictationPlayer> player;
    std::shared_ptr<const EngineEnvironment> engines;
    // The desktop these were built over, which the pages built on them play, copy and convert through too.
    DesktopFacilities desktop;
    // The settings store these were built over, which the pages built on them read too (never null once built).
    UserDefaults* defaults = nullptr;

    // The stores send the statistics for the account of this token and keep their settings in defaults; the archive,
    // the edit watch, the player and the engines reach the desktop through the facilities given (the start's one
    // reading).
    [[nodiscard]] static std::shared_ptr<const HistoryLearningObjects> production(
        std::shared_ptr<const AccountToken> token, UserDefaults& defaults, const DesktopFacilities& desktop);
};
