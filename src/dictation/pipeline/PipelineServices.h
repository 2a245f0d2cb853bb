#pragma once

#include "core/SlotInventory.h"
#include "dictation/pipeline/AgentCardRouting.h"
#include "dictation/pipeline/DictationRecords.h"
#include "dictation/pipeline/TextDelivery.h"
#include "dictation/pipeline/TextTransforms.h"
#include "dictation/pipeline/TranscriptionEngine.h"

#include <memory>

class AudioRecorder;
class Clock;
class EngineEnvironment;

// Everything a pipeline run reaches outside itself, one role each, so the order of the steps can be
// tested with fakes.
struct PipelineServices {
    using WatchEnded = DictationRecords::WatchEnded;

    std::shared_ptr<TranscriptionEngine> engine;
    std::shared_ptr<TextTransforms> transforms;
    std::shared_ptr<DictationRecords> records;
    std::shared_ptr<TextDelivery> delivery;
    std::shared_ptr<AgentCardRouting> agentCards;
    Clock* clock = nullptr; // the run's timings and the records' dates

    // Every role and transform, for the production-wiring check: an empty role or a Null one is reported.
    [[nodiscard]] SlotInventory slotInventory() const;

    // The dictation side's own: the engines, transforms and injector, on the given records (the program's
    // one HistoryDictationRecords); the shell adds session sync and the agent card. The recorder converts the
    // clips; it must outlive the services. The engine's streamed typing and the delivery share the injector; the
    // engine recognizes and cleans in the environment given (the program's one).
    [[nodiscard]] static PipelineServices production(AudioRecorder& recorder, std::shared_ptr<DictationRecords> records,
        std::shared_ptr<Injector> injector, std::shared_ptr<const EngineEnvironment> engines);

    // Gives every empty role its Null implementation (the system clock for none) and returns their names.
    QStringList fillEmptyWithNulls();
};
