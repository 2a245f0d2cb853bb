#pragma once

#include "app/shell/CaptureControl.h"
#include "core/SlotInventory.h"

#include <memory>

class AppDelegate;
class DictationRecords;
class DictationPipeline;
class DictationSessionController;
class SessionSyncWiring;

// The dictation road as the delegate drives it: the recorder, the shortcut, the global key monitors,
// the session controller and the pipeline on the delegate's pipeline queue.
class PipelineCaptureControl final : public CaptureControl {
public:
    // records: the program's one history records, shared with the re-transcription. The agent card, the
    // voice-to-agent controller and the engines' environment are the delegate's, taken when the delegate connects.
    PipelineCaptureControl(std::shared_ptr<SessionSyncWiring> sync, std::shared_ptr<DictationRecords> records);
    ~PipelineCaptureControl() override;

    void connectDelegate(AppDelegate& delegate) override;
    void purgeTempRecordings(int maxAgeSeconds) override;
    void restoreOutputAfterCrash() override;
    void warmUpRecorder() override;
    [[nodiscard]] float recorderLevel() const override;
    void setOnMaxDuration(std::function<void()> handler) override;
    void setHotKeyHandlers(std::function<void()> keyDown, std::function<void()> keyUp) override;
    [[nodiscard]] HotKeyInstall installHotKey() override;
    [[nodiscard]] QString hotKeyUnavailableReason() const override;
    [[nodiscard]] QString hotKeyLabel() const override;
    void installEventMonitors() override;
    void hotkeyPressed() override;
    void hotkeyReleased() override;
    void bareOptionPressed() override;
    void sendBarePress() override;
    void sendBareRelease() override;
    void sendOtherKey() override;
    void sendHotkeyUpThenBareRelease() override;
    void finishCaptureIfCapturing() override;
    void dictateFromOverlay() override;
    std::optional<QString> remoteDictation(const QString& command) override;
    void stopForGlobalSwitchOff() override;
    void forgetPauseNotice() override;

    // What connectDelegate made (none before): the production-wiring check reads their roles.
    [[nodiscard]] DictationSessionController* session() const;
    // Whether the shortcut's presses and releases and the recorder's maximum duration are heard.
    [[nodiscard]] SlotInventory slotInventory() const;
    [[nodiscard]] DictationPipeline* pipeline() const;
    // The session sync and usage ping the dictations reach (the same the account services start).
    [[nodiscard]] const std::shared_ptr<SessionSyncWiring>& sessionSync() const { return m_sync; }

private:
    struct Parts;
    std::shared_ptr<SessionSyncWiring> m_sync;
    std::unique_ptr<Parts> m_parts;
};
