#pragma once

#include "core/SlotInventory.h"
#include "dictation/AudioRecorder.h"
#include "platform/Log.h"

#include <optional>

// What a capture starts and stops: the recorder, its warm-up for the next start, and the output mute around it.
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
};

// No recorder: every start fails with its reason.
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
};
