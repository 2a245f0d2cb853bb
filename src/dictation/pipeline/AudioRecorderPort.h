#pragma once

#include "dictation/pipeline/RecorderPort.h"

class DispatchQueue;

// The program's recorder, the output muter and the cleanup engine; the pipeline queue. Both must outlive
// the port.
class AudioRecorderPort final : public RecorderPort {
public:
    AudioRecorderPort(AudioRecorder& recorder, DispatchQueue& pipelineQueue);
    [[nodiscard]] std::optional<AudioRecorder::Error> startRecording() override;
    [[nodiscard]] AudioRecorder::StopOutcome stopRecording() override;
    void warmUpRecorder() override;
    void muteOutput() override;
    void restoreOutput() override;
    void warmUpCleaner() override;
    void queuePipeline(std::function<void()> work) override;

private:
    AudioRecorder& m_recorder;
    DispatchQueue& m_queue;
};
