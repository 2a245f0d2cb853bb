#pragma once

#include "core/SlotInventory.h"
#include "dictation/AudioRecorder.h"
#include "platform/Log.h"

#include <functional>
#include <optional>

// What a capture starts and stops: the recorder, the output mute around it, the warm-ups that make the
// next steps quick, and the pipeline queue a finished capture is handed to.
class RecorderPort {
public:
    virtual ~RecorderPort() = default;
    [[nodiscard]] virtual std::optional<AudioRecorder::Error> startRecording() = 0;
    [[nodiscard]] virtual AudioRecorder::StopOutcome stopRecording() = 0;
    // Off the main thread: the next start opens the microphone sooner.
    virtual void warmUpRecorder() = 0;
    virtual void muteOutput() = 0;
    virtual void restoreOutput() = 0;
    // At launch, before any capture: the output mute a run that ended during a dictation left behind.
    virtual void restoreOutputAfterCrash() = 0;
    // On the pipeline queue: the cleanup engine is ready when the transcript is.
    virtual void warmUpCleaner() = 0;
    // Runs the hand-over of a finished capture on the pipeline queue.
    virtual void queuePipeline(std::function<void()> work) = 0;
};

// No recorder: every start fails with its reason; the hand-over runs where it is asked.
class NullRecorderPort final : public RecorderPort, public NullRole {
public:
    [[nodiscard]] std::optional<AudioRecorder::Error> startRecording() override
    {
        return AudioRecorder::Error { -1, QStringLiteral("registratore non collegato") };
    }
    [[nodiscard]] AudioRecorder::StopOutcome stopRecording() override { return {}; }
    void warmUpRecorder() override { }
    void muteOutput() override { }
    void restoreOutput() override { }
    void restoreOutputAfterCrash() override
    {
        qv::log(QStringLiteral("music-muter: nessun registratore collegato, muto lasciato da un arresto non tolto"));
    }
    void warmUpCleaner() override { }
    void queuePipeline(std::function<void()> work) override { work(); }
};
