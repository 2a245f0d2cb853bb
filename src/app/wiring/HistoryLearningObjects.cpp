#include "app/wiring/HistoryLearningObjects.h"

#include "dictation/AudioArchive.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "learning/QVDictationPlayer.h"
#include "platform/AudioTools.h"
#include "platform/Facility.h"

std::shared_ptr<const HistoryLearningObjects> HistoryLearningObjects::production(
    std::shared_ptr<const AccountToken> token)
{
    auto objects = std::make_shared<HistoryLearningObjects>();
    objects->stores = HistoryStores::production(std::move(token));
    objects->archive = AudioArchive::ofSignedInAccount(Facility<AudioTools>::get());
    objects->records = HistoryDictationRecords::production(objects->stores, objects->archive);
    objects->player = std::make_shared<QVDictationPlayer>();
    return objects;
}
