#include "app/wiring/ProgramEngineEnvironment.h"

#include "dictation/pipeline/PipelineEngineEnvironment.h"
#include "personalization/StoredStylePack.h"
#include "platform/DesktopFacilities.h"
#include "platform/UserDefaults.h"
#include "textproc/GuesserLanguageCheck.h"

std::shared_ptr<const EngineEnvironment> ProgramEngineEnvironment::production(
    UserDefaults& defaults, std::shared_ptr<TranscriptionHistoryStore> history, const DesktopFacilities& desktop)
{
    // The cleanup prompt's readers: the account's style pack, and the language check that tells an "auto" dictation
    // in English.
    return std::make_shared<PipelineEngineEnvironment>(defaults, std::move(history),
        std::make_shared<StoredStylePack>(), std::make_shared<GuesserLanguageCheck>(desktop.languageGuesser),
        desktop.audioTools);
}
