#pragma once

#include "dictation/DictationHotkeyController.h"
#include "dictation/pipeline/PipelineHost.h"
#include "dictation/pipeline/PipelineRun.h"
#include "dictation/pipeline/SessionServices.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class Scheduler;
class UserDefaults;

// Turns the dictation shortcut, the bare Alt key, other keys and clicks into dictations: feeds the
// hotkey state machine, runs the start gate, starts and stops the recorder, tells the user why a
// dictation did not start, and hands a finished clip to the pipeline. Main thread only.
class DictationSessionController final : public QObject, public PipelineHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DictationSessionController)
public:
    enum class CaptureKind { denied, started, busy };
    // What the user is shown when a start is denied.
    enum class DenialNotice { pausedNotice, shakeAgentCard, signInCard, welcomeCard, modelMissing, recordingFailed };
    struct CaptureOutcome {
        CaptureKind kind = CaptureKind::busy;
        QString reason; // denied
        DenialNotice notice = DenialNotice::pausedNotice; // denied
        AudioRecorder::Error recorderError; // denied with recordingFailed
    };

    static constexpr int bareArmingDelayMs = 120;
    static constexpr int bareConfirmDelayMs = 450;
    static constexpr int startChimeDelayMs = 330;
    static constexpr qint64 pauseNoticeThrottleSeconds = 10;
    static constexpr double optionLatencyBudgetMs = 30;

    // runPipeline is called on the pipeline queue with the hand-over of a finished capture; defaults: the settings
    // store the shortcut's and the session's switches are read from.
    DictationSessionController(SessionServices services, Clock& clock, Scheduler& scheduler,
        UserDefaults& defaults, std::function<void(const PipelineRun&)> runPipeline, QObject* parent = nullptr);
    ~DictationSessionController() override;

    // Event intake.
    void bareOptionPressed();
    void optionChanged(bool optionHeldInChord); // modifiers changed and not a bare Alt press
    void handleKeyDown(bool isHotkeyKey, bool autoRepeat, bool synthetic);
    void handleMouseDown(bool synthetic);
    // fromDesktop: the desktop delivers the shortcut (the portal) and has already told a press from a bounce.
    void hotkeyPressed(bool fromDesktop = false);
    void hotkeyReleased();
    void dictateFromOverlay();
    // A command from outside the program (the desktop's own shortcut running "quenvale --dictation ...", or
    // the same over D-Bus), where the desktop gives no global keys: toggle acts as a tap of the shortcut
    // (a hands-free start, or the stop of a hands-free session); start and stop only start and only stop.
    // Such a command is never taken for a bounce of the key. Answers none when it acted, else why it could
    // not, in the interface language (already logged, and shown where it is news to the user).
    enum class RemoteCommand { start, stop, toggle, cancel };
    [[nodiscard]] std::optional<QString> remoteCommand(RemoteCommand command);

    // Session operations.
    void handleHotkeyCommand(const QList<DictationHotkeyController::Command>& commands);
    CaptureOutcome beginCapture();
    void afterCaptureStart(const CaptureOutcome& outcome, bool fromHotkey);
    bool commitPendingBareStart();
    void clearPendingStart();
    void finishCapture();
    void cancelDictation();
    void discardCapture();
    void dictationNotStarted(const QString& reason);
    // The global switch turned dictation off.
    void stopForGlobalSwitchOff();
    void forgetPauseNotice() { m_lastPauseNoticeAt.reset(); }

    [[nodiscard]] bool capturing() const { return m_capturing; }
    [[nodiscard]] DictationState state() const { return m_state; }
    [[nodiscard]] bool hasPendingBareStart() const { return m_pendingBareStart.has_value(); }
    [[nodiscard]] DictationHotkeyController& hotkeyController() { return m_dictationController; }
    [[nodiscard]] std::optional<QString> targetBundleID() const { return m_targetBundleID; }

Q_SIGNALS:
    // A capture started for the application in front; emitted before the recording state shows, whose
    // look depends on what the listeners note (the agent card open at the start).
    void dictationStarted(const std::optional<QString>& target);
    // A dictation was cancelled or refused: a voice-to-agent plan armed for it no longer holds.
    void voiceToAgentDisarmed();
    // A dictation's text was delivered and counted; its recorded seconds.
    void dictationDelivered(const QString& finalText, double duration);

public:
    // PipelineHost: the run's token, the state and the counters are the session's own; the session notes each
    // state the run sets before the screen shows it, and the run's other calls go to the screen itself.
    [[nodiscard]] int pipelineToken() const override { return m_pipelineToken; }
    void setState(DictationState state) override;
    void showDictationError(const QString& message) override;
    void showDictationFailure(const QString& message) override;
    void countDelivery(const QString& finalText, double duration) override;
    [[nodiscard]] DictationUi& ui() override { return *m_services.ui; }

    // The roles the session holds (the production-wiring check reads them).
    [[nodiscard]] const SessionServices& services() const { return m_services; }

private:
    [[nodiscard]] double eventTime() const;
    void resetGhostSession();
    [[nodiscard]] QString refuseRemote(const QString& word, const QString& why, const QString& message, bool show);
    void armPendingBareStart();
    void discardPendingBareStart();
    void playStartCue(bool fromHotkey);
    void cancelStartChime();
    void showPausedNotice();
    void showModelMissing();
    void showRecordingFailed(const AudioRecorder::Error& error);
    void showDenial(const CaptureOutcome& outcome);
    void stopAndDeleteClip();
    // Debug-mode timing lines of the start gate and of the key-to-microphone latency.
    void diagGuard(const QString& checkpoint, std::chrono::milliseconds t0) const;
    void logOptionLatency(const QDateTime& recorderStarted) const;
    [[nodiscard]] static double seconds(std::chrono::milliseconds span);
    SessionServices m_services;
    Clock& m_clock;
    Scheduler& m_scheduler;
    UserDefaults& m_defaults;
    std::function<void(const PipelineRun&)> m_runPipeline;
    DictationHotkeyController m_dictationController;
    std::optional<quint64> m_pendingBareStart;
    std::optional<CaptureOutcome> m_pendingCaptureOutcome;
    std::optional<quint64> m_pendingStartChime;
    bool m_dictationAudible = false;
    std::optional<QDateTime> m_dictationStartedAt;
    DictationState m_state = DictationState::idle;
    std::optional<QString> m_targetBundleID;
    bool m_emailMode = false;
    bool m_capturing = false;
    int m_pipelineToken = 0;
    std::optional<QDateTime> m_optionEngagedAt;
    std::optional<QDateTime> m_lastPauseNoticeAt;
    QString m_lastRefusal; // the reason of the last start the gate refused
};
