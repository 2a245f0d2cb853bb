#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppDelegate;

// The recorder, the dictation hot key, the event monitors and the dictation session handlers.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class CaptureControl {
public:
    virtual ~CaptureControl() = default;
    // Called once at launch, before anything else: the delegate whose state, messages and pipeline queue it uses.
    virtual void connectDelegate(AppDelegate&) {}
    virtual void purgeTempRecordings(int maxAgeSeconds) = 0;
    // At launch, before any dictation can start: unmutes the output a run that ended during a dictation left muted.
    virtual void restoreOutputAfterCrash() = 0;
    virtual void warmUpRecorder() = 0;
    [[nodiscard]] virtual float recorderLevel() const = 0;
    virtual void setOnMaxDuration(std::function<void()> handler) = 0;
    virtual void setHotKeyHandlers(std::function<void()> keyDown, std::function<void()> keyUp) = 0;
    // The outcome of registering the dictation shortcut.
    enum class HotKeyInstall { installed, taken, unavailable };
    // unavailable: the desktop offers no global shortcuts here (hotKeyUnavailableReason says why).
    [[nodiscard]] virtual HotKeyInstall installHotKey() = 0;
    [[nodiscard]] virtual QString hotKeyUnavailableReason() const = 0;
    [[nodiscard]] virtual QString hotKeyLabel() const = 0;
    virtual void installEventMonitors() = 0;
    virtual void hotkeyPressed() = 0;
    virtual void hotkeyReleased() = 0;
    virtual void bareOptionPressed() = 0;
    virtual void sendBarePress() = 0;
    virtual void sendBareRelease() = 0;
    virtual void sendOtherKey() = 0;
    virtual void sendHotkeyUpThenBareRelease() = 0;
    virtual void finishCaptureIfCapturing() = 0;
    virtual void dictateFromOverlay() = 0;
    // "start", "stop", "toggle" or "cancel" from outside the program: none when it acted, else why not
    // (in the interface language), also for any other word.
    [[nodiscard]] virtual std::optional<QString> remoteDictation(const QString& command) = 0;
    // Switching dictation off: drops a pending bare-Option start, resets the session controller, cancels a capture.
    virtual void stopForGlobalSwitchOff() = 0;
    // The next press while dictation is paused shows the pause notice again, however recent the last one.
    virtual void forgetPauseNotice() { }

    [[nodiscard]] static std::shared_ptr<CaptureControl> makeNull();
};
