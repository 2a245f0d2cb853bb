/*
 * Turns dictation on or off for the whole program. The new state is stored first, then the capture
 * is stopped or the engines are started, and last come the cue and the log line. A call that
 * changes nothing ends before all of these.
 */
#include "app/shell/GlobalDictationSwitch.h"

#include "app/shell/CaptureControl.h"
#include "app/shell/EngineControl.h"
#include "app/shell/ShellSettings.h"
#include "app/shell/SoundCues.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"

GlobalDictationSwitch::GlobalDictationSwitch(std::shared_ptr<CaptureControl> capture,
    std::shared_ptr<EngineControl> engines, std::shared_ptr<SoundCues> sounds,
    std::shared_ptr<DispatchQueue> pipelineQueue, UserDefaults& defaults)
    : m_capture(std::move(capture))
    , m_engines(std::move(engines))
    , m_sounds(std::move(sounds))
    , m_pipelineQueue(std::move(pipelineQueue))
    , m_defaults(defaults)
{
}

bool GlobalDictationSwitch::set(bool enabled) const
{
    if (enabled == ShellSettings::dictationEnabled(m_defaults))
        return false;
    ShellSettings::setDictationEnabled(m_defaults, enabled);
    if (!enabled) {
        m_capture->stopForGlobalSwitchOff();
    } else if (m_engines->hasUsableASRModel()) {
        // The job captures the engines rather than this object, so it can still run after the
        // switch is gone. The language model server is started after the speech server, and only
        // if a local engine is needed.
        m_pipelineQueue->async([engines = m_engines] {
            engines->startSpeechServer();
            if (engines->needsLocalEngine())
                engines->startLanguageModelServer();
        });
    }
    if (readSetting(m_defaults, SettingsKeys::toggleSoundEnabled))
        m_sounds->play(enabled ? QStringLiteral("tink") : QStringLiteral("morse"), QStringLiteral("toggle-globale"));
    qv::log(QStringLiteral("Quenvale ") + (enabled ? QStringLiteral("riattivato") : QStringLiteral("sospeso"))
        + QStringLiteral(" dall'interruttore globale"));
    return true;
}
