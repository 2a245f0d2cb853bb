/*
 * Joins the recorder and the output mute behind one port: recording calls go straight to the
 * recorder, while muting and its undoing go through MusicMuter.
 */
#include "dictation/pipeline/AudioRecorderPort.h"

#include "dictation/MusicMuter.h"

#include <QThreadPool>

AudioRecorderPort::AudioRecorderPort(AudioRecorder& recorder, std::shared_ptr<OutputMute> mute)
    : m_recorder(recorder)
    , m_mute(std::move(mute))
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
    // The job captures the recorder, not the port, so only the recorder must still exist when the
    // pool runs it.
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
