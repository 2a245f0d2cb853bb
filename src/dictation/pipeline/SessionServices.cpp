#include "dictation/pipeline/SessionServices.h"

#include "core/AppContext.h"
#include "core/Settings.h"
#include "dictation/MusicMuter.h"
#include "dictation/PlaceholderHiding.h"
#include "engines/Cleaner.h"
#include "personalization/StyleFormatting.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"

#include <QThreadPool>

AudioRecorderPort::AudioRecorderPort(AudioRecorder& recorder, DispatchQueue& pipelineQueue)
    : m_recorder(recorder)
    , m_queue(pipelineQueue)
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
    MusicMuter::muteOutputForDictation();
}

void AudioRecorderPort::restoreOutput()
{
    MusicMuter::restoreOutputMute();
}

void AudioRecorderPort::warmUpCleaner()
{
    m_queue.async([] { Cleaner::warmUp(); });
}

void AudioRecorderPort::queuePipeline(std::function<void()> work)
{
    m_queue.async(std::move(work));
}

std::optional<QString> DesktopDictationTarget::textBeforeCaret() const
{
    return focusedTextBeforeCaret();
}

StyleCategory DesktopDictationTarget::styleCategory(const std::optional<QString>& target) const
{
    return StyleFormatting::categoryForBundleID(target);
}

std::optional<QString> DesktopDictationTarget::voiceToAgentPlan(const std::optional<QString>&)
{
    return std::nullopt;
}

void DesktopDictationTarget::removePlaceholderSpace(const std::optional<QString>& target, const QString& reason)
{
    PlaceholderHiding::removePlaceholderSpace(target, reason);
}

bool NullStartGate::welcomeShown() const
{
    // The welcome flag is the program's own setting: it holds even without a shell.
    return restingHintWelcomeShown();
}

void NullDictationUi::showStatusWarning(const QString& title, const QString& message)
{
    qv::log(title + QStringLiteral(": ") + message);
}

void NullDictationUi::openAccessibilitySettings()
{
    qv::log(QStringLiteral("accessibilità: nessuna finestra per spiegare il permesso"));
}

SessionServices SessionServices::production(AudioRecorder& recorder, DispatchQueue& pipelineQueue)
{
    SessionServices s;
    s.recorder = std::make_shared<AudioRecorderPort>(recorder, pipelineQueue);
    s.target = std::make_shared<DesktopDictationTarget>();
    return s;
}

QStringList SessionServices::fillEmptyWithNulls()
{
    QStringList names;
    fillEmptyRole<NullRecorderPort>(recorder, "recorder", names);
    fillEmptyRole<NullStartGate>(gate, "gate", names);
    fillEmptyRole<NullDictationTarget>(target, "target", names);
    fillEmptyRole<NullDictationUi>(ui, "ui", names);
    return names;
}

SlotInventory SessionServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    const auto& [recorder, gate, target, ui] = *this;
    return SlotInventory("SessionServices")
        .role("recorder", recorder)
        .role("gate", gate)
        .role("target", target)
        .role("ui", ui);
}
