#pragma once

#include "dictation/pipeline/RecorderPort.h"

#include <memory>

class OutputMute;

// The program's recorder and the output muter over the desktop's output mute. The recorder must outlive the port.
class AudioRecorderPort final : public RecorderPort {
public:
    AudioRecorderPort(AudioRecorder& recorder, std::shared_ptr<OutputMute> mute);
    [[nodiscard]] std::optional<AudioRecorder::Error> startRecording() override;
    [[nodiscard]] AudioRecorder::StopOutcome stopRecording() override;
    void warmUpRecorder() override;
    void muteOutput() override;
    void restoreOutput() override;
    void restoreOutputAfterCrash() override;
    // The recorder and the output the dictation mutes, for the production-wiring check.
    [[nodiscard]] const AudioRecorder& recorder() const { return m_recorder; }
    [[nodiscard]] const std::shared_ptr<OutputMute>& outputMute() const { return m_mute; }

private:
    AudioRecorder& m_recorder;
    std::shared_ptr<OutputMute> m_mute;
};
