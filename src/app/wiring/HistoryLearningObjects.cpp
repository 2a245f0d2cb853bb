#include "app/wiring/HistoryLearningObjects.h"

#include "dictation/pipeline/HistoryDictationRecords.h"
#include "learning/QVDictationPlayer.h"

std::shared_ptr<const HistoryLearningObjects> HistoryLearningObjects::production()
{
    auto objects = std::make_shared<HistoryLearningObjects>();
    objects->stores = HistoryStores::production();
    objects->records = HistoryDictationRecords::production(objects->stores);
    objects->player = std::make_shared<QVDictationPlayer>();
    return objects;
}
