#pragma once

#include "dictation/DictationState.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// What a dictation session tells the shell beyond the home and the sounds: the status icon and the quiet moments
// follow the state; the warnings, cards and windows are the shell's.
class SessionSignals final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void stateChanged(DictationState state);
    void warningRaised(const QString& title, const QString& message);
    void signInCardWanted();
    void welcomeCardWanted();
    void settingsWanted();
    void accessibilitySettingsWanted();
    // A dictation went through: whatever failed before works now.
    void dictationDelivered();
};

// The dictation road: the recorder, the dictation hot key, the event monitors, the session and its pipeline. It
// hears the keys, the recorder and the home's bar itself and drives the session; the shell only hears the
// session's signals. Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class CaptureControl {
public:
    virtual ~CaptureControl() = default;
    [[nodiscard]] SessionSignals& sessionSignals() { return m_signals; }
    virtual void purgeTempRecordings(int maxAgeSeconds) = 0;
    // At launch, before any dictation can start: unmutes the output a run that ended during a dictation left muted.
    virtual void restoreOutputAfterCrash() = 0;
    virtual void warmUpRecorder() = 0;
    [[nodiscard]] virtual float recorderLevel() const = 0;
    // The outcome of registering the dictation shortcut.
    enum class HotKeyInstall { installed, taken, unavailable };
    // unavailable: the desktop offers no global shortcuts here (hotKeyUnavailableReason says why).
    [[nodiscard]] virtual HotKeyInstall installHotKey() = 0;
    [[nodiscard]] virtual QString hotKeyUnavailableReason() const = 0;
    [[nodiscard]] virtual QString hotKeyLabel() const = 0;
    virtual void installEventMonitors() = 0;
    // The self-tests' keys, straight to the session (the shortcut's own presses are heard by the control).
    virtual void hotkeyPressed() = 0;
    virtual void hotkeyReleased() = 0;
    virtual void bareOptionPressed() = 0;
    virtual void sendBarePress() = 0;
    virtual void sendBareRelease() = 0;
    virtual void sendOtherKey() = 0;
    virtual void sendHotkeyUpThenBareRelease() = 0;
    // "start", "stop", "toggle" or "cancel" from outside the program: none when it acted, else why not
    // (in the interface language), also for any other word.
    [[nodiscard]] virtual std::optional<QString> remoteDictation(const QString& command) = 0;
    // Switching dictation off: drops a pending bare-Option start, resets the session controller, cancels a capture.
    virtual void stopForGlobalSwitchOff() = 0;
    // The next press while dictation is paused shows the pause notice again, however recent the last one.
    virtual void forgetPauseNotice() { }

    [[nodiscard]] static std::shared_ptr<CaptureControl> makeNull();

private:
    SessionSignals m_signals;
};
