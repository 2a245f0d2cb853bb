#pragma once

#include "dictation/pipeline/RecorderPort.h"

#include <memory>

class DispatchQueue;
class EngineEnvironment;
class OutputMute;

// The program's recorder, the output muter over the desktop's output mute and the cleanup engine (warmed up in
// the environment given); the pipeline queue. The recorder and the queue must outlive the port.
class AudioRecorderPort final : public RecorderPort {
public:
    AudioRecorderPort(AudioRecorder& recorder, DispatchQueue& pipelineQueue, std::shared_ptr<OutputMute> mute,
        std::shared_ptr<const EngineEnvironment> engines);
    [[nodiscard]] std::optional<AudioRecorder::Error> startRecording() override;
    [[nodiscard]] AudioRecorder::StopOutcome stopRecording() override;
    void warmUpRecorder() override;
    void muteOutput() override;
    void restoreOutput() override;
    void restoreOutputAfterCrash() override;
    void warmUpCleaner() override;
    void queuePipeline(std::function<void()> work) override;
    // The recorder and the output the dictation mutes, for the production-wiring check.
    [[nodiscard]] const AudioRecorder& recorder() const { return m_recorder; }
    [[nodiscard]] const std::shared_ptr<OutputMute>& outputMute() const { return m_mute; }
    [[nodiscard]] const std::shared_ptr<const EngineEnvironment>& engines() const { return m_engines; }

private:
    AudioRecorder& m_recorder;
    DispatchQueue& m_queue;
    std::shared_ptr<OutputMute> m_mute;
    std::shared_ptr<const EngineEnvironment> m_engines;
};
