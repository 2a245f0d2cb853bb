#include "app/wiring/HistoryLearningObjects.h"

#include "app/wiring/ProgramEngineEnvironment.h"

#include "dictation/AudioArchive.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "learning/LearningDesktop.h"
#include "learning/QVDictationPlayer.h"
#include "platform/Accessibility.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/InputMonitor.h"
#include "platform/SoundOutput.h"
#include "platform/UserDefaults.h"

std::shared_ptr<const HistoryLearningObjects> HistoryLearningObjects::production(
    std::shared_ptr<const AccountToken> token)
{
    auto objects = std::make_shared<HistoryLearningObjects>();
    objects->stores = HistoryStores::production(std::move(token), UserDefaults::standard(), Scheduler::main());
    objects->archive = AudioArchive::ofSignedInAccount(Facility<AudioTools>::get());
    objects->records = HistoryDictationRecords::production(objects->stores, objects->archive,
        { Facility<InputMonitor>::get(), Facility<FrontmostApplication>::get(), Facility<Accessibility>::get(),
            Scheduler::main(), UserDefaults::standard() });
    objects->player = std::make_shared<QVDictationPlayer>(Facility<SoundOutput>::get(), Facility<AudioTools>::get());
    objects->engines = ProgramEngineEnvironment::production(objects->stores.history);
    return objects;
}
