#pragma once

#include "core/SlotInventory.h"
#include "dictation/pipeline/DictationTarget.h"
#include "dictation/pipeline/DictationTargetNote.h"
#include "dictation/pipeline/DictationUi.h"
#include "dictation/pipeline/PipelineQueue.h"
#include "dictation/pipeline/RecorderPort.h"
#include "dictation/pipeline/ShortcutRecordingState.h"
#include "dictation/pipeline/StartGate.h"

#include <memory>

class AudioRecorder;
class DispatchQueue;
class EngineEnvironment;
class Injector;
class OutputMute;

// What the session control reaches outside itself, one role each: the recorder, the pipeline queue, the start
// gate's checks,
// the target's context at release, the screen, whether a shortcut is being recorded (asked at each press) and where
// the target is noted for the next recognition's vocabulary. What the neighbours only hear about (a
// dictation started, delivered, the voice-to-agent plan dropped) are the controller's signals. A role
// left empty gets its Null implementation (not signed in, no model, no recorder, nothing shown) and a
// log line, never a silent pass.
struct SessionServices {
    std::shared_ptr<RecorderPort> recorder;
    std::shared_ptr<PipelineQueue> pipelineQueue;
    std::shared_ptr<StartGate> gate;
    std::shared_ptr<DictationTarget> target;
    std::shared_ptr<DictationUi> ui;
    std::shared_ptr<ShortcutRecordingState> shortcutRecording;
    std::shared_ptr<DictationTargetNote> targetNote;

    // Every role, for the production-wiring check: an empty role or a Null one is reported.
    [[nodiscard]] SlotInventory slotInventory() const;

    // The dictation side's own: the recorder port over the program's recorder and the desktop's output mute, the
    // pipeline queue (its cleaner warmed up in the engines' environment given), the target's context read from the
    // desktop (its placeholder space taken back through the injector), the target's note in the recent context.
    // The gate, the screen and the shortcut recorders are the shell's.
    // recorder and pipelineQueue must outlive the services.
    [[nodiscard]] static SessionServices production(AudioRecorder& recorder, DispatchQueue& pipelineQueue,
        std::shared_ptr<Injector> injector, std::shared_ptr<OutputMute> mute,
        std::shared_ptr<const EngineEnvironment> engines);

    // Gives every empty role its Null implementation and returns the names of those roles.
    QStringList fillEmptyWithNulls();
};
