/*
 * Builds the long-lived history and learning objects in dependency order and returns them as one
 * shared, read-only bundle. The stores and the archive come first, because the records take both
 * and the engines' environment takes the history.
 */
#include "app/wiring/HistoryLearningObjects.h"

#include "app/wiring/ProgramEngineEnvironment.h"

#include "dictation/AudioArchive.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "learning/LearningDesktop.h"
#include "learning/QVDictationPlayer.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

std::shared_ptr<const HistoryLearningObjects> HistoryLearningObjects::production(
    std::shared_ptr<const AccountToken> token, UserDefaults& defaults, const DesktopFacilities& desktop)
{
    auto objects = std::make_shared<HistoryLearningObjects>();
    objects->desktop = desktop;
    // Kept as a bare pointer: the settings store must outlive this bundle and the pages that read
    // through it.
    objects->defaults = &defaults;
    objects->stores = HistoryStores::production(std::move(token), defaults, Scheduler::main());
    objects->archive = AudioArchive::ofSignedInAccount(desktop.audioTools);
    // The records share these very stores and this archive, so a dictation written through them is
    // seen by the other holders of the bundle.
    objects->records = HistoryDictationRecords::production(objects->stores, objects->archive,
        { desktop.input, desktop.frontmost, desktop.accessibility, Scheduler::main(), defaults });
    objects->player = std::make_shared<QVDictationPlayer>(desktop.soundOutput, desktop.audioTools);
    objects->engines = ProgramEngineEnvironment::production(defaults, objects->stores.history, desktop);
    return objects;
}
