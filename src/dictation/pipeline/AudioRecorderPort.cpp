#include "dictation/pipeline/AudioRecorderPort.h"

#include "dictation/MusicMuter.h"
#include "engines/Cleaner.h"
#include "platform/DispatchQueue.h"

#include <QThreadPool>

AudioRecorderPort::AudioRecorderPort(AudioRecorder& recorder, DispatchQueue& pipelineQueue,
    std::shared_ptr<OutputMute> mute, std::shared_ptr<const EngineEnvironment> engines)
    : m_recorder(recorder)
    , m_queue(pipelineQueue)
    , m_mute(std::move(mute))
    , m_engines(std::move(engines))
{
}

std::optional<AudioRecorder::Error> AudioRecorderPort::startRecording()
{
    return m_recorder.startRecording();
}

AudioRecorder::StopOutcome AudioRecorderPort::stopRecording()
{
    return m_recorder.stopRecording();
}

void AudioRecorderPort::warmUpRecorder()
{
    AudioRecorder* recorder = &m_recorder;
    QThreadPool::globalInstance()->start([recorder] { recorder->warmUpEngine(); });
}

void AudioRecorderPort::muteOutput()
{
    MusicMuter::muteOutputForDictation(*m_mute);
}

void AudioRecorderPort::restoreOutput()
{
    MusicMuter::restoreOutputMute(*m_mute);
}

void AudioRecorderPort::restoreOutputAfterCrash()
{
    MusicMuter::restoreAfterCrash(*m_mute);
}

void AudioRecorderPort::warmUpCleaner()
{
    m_queue.async([engines = m_engines] { Cleaner::warmUp(*engines); });
}

void AudioRecorderPort::queuePipeline(std::function<void()> work)
{
    m_queue.async(std::move(work));
}
