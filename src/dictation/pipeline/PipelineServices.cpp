/*
 * Builds the bundle of roles a pipeline run works with, and completes or lists it. production()
 * makes the transforms, the engine and the delivery around one style pack and one injector, and
 * takes the records as given. It leaves the agent card role empty, for the caller to set or for
 * fillEmptyWithNulls() to fill. slotInventory() reports the roles as they stand, so it shows Null
 * ones once they have been filled in.
 */
#include "dictation/pipeline/PipelineServices.h"

#include "dictation/pipeline/InjectorTextDelivery.h"
#include "dictation/pipeline/ProductionTextTransforms.h"
#include "dictation/pipeline/ServerTranscriptionEngine.h"
#include "engines/EngineEnvironment.h"
#include "personalization/StoredStylePack.h"
#include "platform/Clock.h"

PipelineServices PipelineServices::production(AudioRecorder& recorder, std::shared_ptr<DictationRecords> records,
    std::shared_ptr<Injector> injector, std::shared_ptr<const EngineEnvironment> engines)
{
    PipelineServices s;
    // The style pack installed in the account's folder, for the tone's finishing of the text and of its ending.
    const auto stylePack = std::make_shared<StoredStylePack>();
    // Must come before the engine is made: the next line moves engines away, and reading its
    // defaults after that would dereference a null pointer.
    s.transforms = std::make_shared<ProductionTextTransforms>(engines->defaults(), stylePack);
    // The injector is copied here and moved only into the delivery below, so both hold the same
    // one.
    s.engine = std::make_shared<ServerTranscriptionEngine>(recorder, stylePack, injector, std::move(engines));
    s.records = std::move(records);
    s.delivery = std::make_shared<InjectorTextDelivery>(std::move(injector));
    s.clock = &Clock::system();
    return s;
}

QStringList PipelineServices::fillEmptyWithNulls()
{
    QStringList names;
    fillEmptyRole<NullTranscriptionEngine>(engine, "engine", names);
    fillEmptyRole<NullTextTransforms>(transforms, "transforms", names);
    fillEmptyRole<NullDictationRecords>(records, "records", names);
    fillEmptyRole<NullTextDelivery>(delivery, "delivery", names);
    fillEmptyRole<NullAgentCardRouting>(agentCards, "agentCards", names);
    // The clock is a plain pointer to a shared system clock, not an owned role, so it is filled by
    // hand.
    if (!clock) {
        clock = &Clock::system();
        names.append(QStringLiteral("clock"));
    }
    return names;
}

SlotInventory PipelineServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    const auto& [engine, transforms, records, delivery, agentCards, clock] = *this;
    return SlotInventory("PipelineServices")
        .role("engine", engine)
        .role("transforms", transforms)
        .role("records", records)
        .role("delivery", delivery)
        .role("agentCards", agentCards)
        .slot("clock", clock);
}
