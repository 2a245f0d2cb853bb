#pragma once

#include "app/shell/CaptureControl.h"
#include "core/SlotInventory.h"
#include "platform/DesktopFacilities.h"

#include <memory>

struct DelegateServices;
class AudioRecorder;
class DeveloperModes;
class DictationKeyClaims;
class DictationRecords;
class DictationPipeline;
class DictationSessionController;
class SessionSyncWiring;
class UserDefaults;

// The dictation road: the recorder, the shortcut, the global key monitors, the session controller and the
// pipeline on the pipeline's queue. It hears the dictation shortcut, the voice-to-agent shortcut, the recorder's
// limit and the home's bar itself and drives the session; the shell hears the session's signals.
class PipelineCaptureControl final : public CaptureControl {
public:
    // What the road is built with besides the services the start built before it.
    struct Parts;
    struct Given {
        // The session sync and usage ping the dictations reach (the same the account services start).
        std::shared_ptr<SessionSyncWiring> sync;
        // The program's one history records, shared with the re-transcription.
        std::shared_ptr<DictationRecords> records;
        // Who may take the shortcut before a dictation would (the onboarding's microphone test).
        std::shared_ptr<DictationKeyClaims> keyClaims;
        // Whether a developer mode drives the shortcut itself: the monitors ignore real events then.
        std::shared_ptr<const DeveloperModes> modes;
        DesktopFacilities desktop;
    };
    // defaults: the settings store the session, the pipeline and the shortcut's label read; services: the agent
    // objects and seams, the account, the home, the windows, the sounds, the updater, the
    // injector, the engines' environment, the models and the pipeline's queue the session and the pipeline use.
    PipelineCaptureControl(UserDefaults& defaults, const DelegateServices& services, Given given);
    ~PipelineCaptureControl() override;

    void purgeTempRecordings(int maxAgeSeconds) override;
    void restoreOutputAfterCrash() override;
    void warmUpRecorder() override;
    [[nodiscard]] float recorderLevel() const override;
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
    std::optional<QString> remoteDictation(const QString& command) override;
    void stopForGlobalSwitchOff() override;
    void forgetPauseNotice() override;

    // What it built: the production-wiring check reads their roles and drives them.
    [[nodiscard]] DictationSessionController* session() const;
    // Whether the shortcut's presses and releases and the recorder's maximum duration are heard.
    [[nodiscard]] SlotInventory slotInventory() const;
    [[nodiscard]] DictationPipeline* pipeline() const;
    [[nodiscard]] AudioRecorder& recorder() const;
    // The session sync and usage ping the dictations reach (the same the account services start).
    [[nodiscard]] const std::shared_ptr<SessionSyncWiring>& sessionSync() const { return given().sync; }
    [[nodiscard]] const Given& given() const;

private:
    // The dictation shortcut's press or release (the grab's, or the voice-to-agent shortcut's): a claimant takes
    // it first, the session otherwise.
    void shortcutChanged(bool down);

    std::unique_ptr<Parts> m_parts;
};
