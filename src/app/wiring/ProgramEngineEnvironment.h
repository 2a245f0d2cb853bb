#pragma once

#include <memory>

class EngineEnvironment;
class TranscriptionHistoryStore;
class UserDefaults;
struct DesktopFacilities;

// The engines' environment as the program has it: the settings in the store given, the dictation side's vocabulary
// over the history given, the
// account's installed style pack, the language guesser and audio tools of the desktop given. The start builds one
// and hands it to every engine call; a developer mode or a test that runs engines builds its own with this function.
namespace ProgramEngineEnvironment {
[[nodiscard]] std::shared_ptr<const EngineEnvironment> production(
    UserDefaults& defaults, std::shared_ptr<TranscriptionHistoryStore> history, const DesktopFacilities& desktop);
} // namespace ProgramEngineEnvironment
