#pragma once

#include "app/shell/CaptureControl.h"

#include <memory>

class AudioRecorder;
class DispatchQueue;
class HotKeyManager;

// The recorder and the dictation hot key of the dictation subsystem. The dictation session
// handlers (presses, releases, the bare Option key, the switch-off stop) have no owner yet and do
// nothing here.
class DictationCaptureControl final : public CaptureControl {
public:
    DictationCaptureControl();
    ~DictationCaptureControl() override;

    void purgeTempRecordings(int maxAgeSeconds) override;
    void warmUpRecorder() override;
    float recorderLevel() const override;
    void setOnMaxDuration(std::function<void()> handler) override;
    void setHotKeyHandlers(std::function<void()> keyDown, std::function<void()> keyUp) override;
    HotKeyInstall installHotKey() override;
    QString hotKeyUnavailableReason() const override;
    QString hotKeyLabel() const override;
    void installEventMonitors() override { }
    void hotkeyPressed() override { }
    void hotkeyReleased() override { }
    void bareOptionPressed() override { }
    void sendBarePress() override { }
    void sendBareRelease() override { }
    void sendOtherKey() override { }
    void sendHotkeyUpThenBareRelease() override { }
    void finishCaptureIfCapturing() override { }
    void dictateFromOverlay() override { }
    void stopForGlobalSwitchOff() override { }

private:
    std::shared_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<HotKeyManager> m_hotKey;
    std::unique_ptr<DispatchQueue> m_utility;
};
