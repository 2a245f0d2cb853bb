/*
 * Assembles the bundle of roles the session control works with. production sets the recorder,
 * queue, target and target note and leaves the gate, screen and shortcut recording empty for the
 * caller to set. fillEmptyWithNulls belongs after that, when whatever is still empty is really
 * meant to be a Null role. slotInventory lists the roles as they stand at the time of the call.
 */
#include "dictation/pipeline/SessionServices.h"

#include "dictation/pipeline/AudioRecorderPort.h"
#include "dictation/pipeline/DesktopDictationTarget.h"
#include "dictation/pipeline/DispatchPipelineQueue.h"
#include "dictation/pipeline/RecentContextTargetNote.h"

SessionServices SessionServices::production(AudioRecorder& recorder, DispatchQueue& pipelineQueue,
    std::shared_ptr<Injector> injector, std::shared_ptr<OutputMute> mute,
    std::shared_ptr<const EngineEnvironment> engines)
{
    SessionServices s;
    s.recorder = std::make_shared<AudioRecorderPort>(recorder, std::move(mute));
    s.pipelineQueue = std::make_shared<DispatchPipelineQueue>(pipelineQueue, std::move(engines));
    s.target = std::make_shared<DesktopDictationTarget>(std::move(injector));
    s.targetNote = std::make_shared<RecentContextTargetNote>();
    return s;
}

QStringList SessionServices::fillEmptyWithNulls()
{
    QStringList names;
    // The names match those in slotInventory, so both reports speak of a role in the same words.
    fillEmptyRole<NullRecorderPort>(recorder, "recorder", names);
    fillEmptyRole<NullPipelineQueue>(pipelineQueue, "pipelineQueue", names);
    fillEmptyRole<NullStartGate>(gate, "gate", names);
    fillEmptyRole<NullDictationTarget>(target, "target", names);
    fillEmptyRole<NullDictationUi>(ui, "ui", names);
    fillEmptyRole<NullShortcutRecordingState>(shortcutRecording, "shortcutRecording", names);
    fillEmptyRole<NullDictationTargetNote>(targetNote, "targetNote", names);
    return names;
}

SlotInventory SessionServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    const auto& [recorder, pipelineQueue, gate, target, ui, shortcutRecording, targetNote] = *this;
    // The binding above goes by position: if members of the struct are reordered, its names must
    // be reordered too, or a role could be listed under another's name.
    return SlotInventory("SessionServices")
        .role("recorder", recorder)
        .role("pipelineQueue", pipelineQueue)
        .role("gate", gate)
        .role("target", target)
        .role("ui", ui)
        .role("shortcutRecording", shortcutRecording)
        .role("targetNote", targetNote);
}
