/*
 * Joins an audio recorder, a hot key manager and a work queue behind the capture interface.
 * Recorder upkeep is queued so the caller does not wait for it, while level reads, handler changes
 * and hot key calls run directly on the caller's thread.
 */
#include "app/shell/DictationCaptureControl.h"

#include "app/Settings.h"
#include "dictation/AudioRecorder.h"
#include "dictation/HotKeyManager.h"
#include "platform/DispatchQueue.h"
#include "platform/Facility.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Facility.h"
#include "platform/GlobalHotKeys.h"

DictationCaptureControl::DictationCaptureControl()
    : m_recorder(std::make_shared<AudioRecorder>())
    , m_hotKey(std::make_unique<HotKeyManager>(HotKeyManager::dictationHotKeyId))
    , m_utility(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.utility")))
{
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full types.
DictationCaptureControl::~DictationCaptureControl() = default;

void DictationCaptureControl::purgeTempRecordings(int maxAgeSeconds)
{
    m_utility->async([maxAgeSeconds] { AudioRecorder::purgeTempRecordings(maxAgeSeconds); });
}

void DictationCaptureControl::warmUpRecorder()
{
    // The job holds its own reference to the recorder, not to this object, so the recorder stays
    // alive until the job has run.
    m_utility->async([recorder = m_recorder] { recorder->warmUpEngine(); });
}

float DictationCaptureControl::recorderLevel() const
{
    return m_recorder->meterLevel();
}

void DictationCaptureControl::setOnMaxDuration(std::function<void()> handler)
{
    m_recorder->onMaxDuration = std::move(handler);
}

void DictationCaptureControl::setHotKeyHandlers(std::function<void()> keyDown, std::function<void()> keyUp)
{
    // Both handlers are replaced together; an empty one clears what was set before.
    m_hotKey->onKeyDown = std::move(keyDown);
    m_hotKey->onKeyUp = std::move(keyUp);
}

CaptureControl::HotKeyInstall DictationCaptureControl::installHotKey()
{
    // Without global shortcuts (Wayland, no X server) nothing is taken: there is nothing to register.
    if (!Facility<GlobalHotKeys>::get()->isAvailable())
        return HotKeyInstall::unavailable;
    return m_hotKey->installHotKey() ? HotKeyInstall::installed : HotKeyInstall::taken;
}

QString DictationCaptureControl::hotKeyUnavailableReason() const
{
    return Facility<GlobalHotKeys>::get()->unavailableReason();
}

QString DictationCaptureControl::hotKeyLabel() const
{
    return HotKeyManager::currentHotKey(appLanguage()).label;
}
