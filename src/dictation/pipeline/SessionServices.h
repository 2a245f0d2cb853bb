#pragma once

#include "core/SlotInventory.h"
#include "core/StyleTone.h"
#include "dictation/pipeline/AppDelegateState.h"
#include "dictation/AppContext.h"
#include "dictation/AudioRecorder.h"

#include <QString>
#include <QStringList>

class DispatchQueue;

#include <functional>
#include <optional>

// What the session control reaches outside itself: the recorder, the start gate's checks, the
// delegate's indicators and messages, and the neighbours (overlay, agent card, voice-to-agent) with
// the least they must do here. What the neighbours only hear about (a dictation started, delivered, the
// voice-to-agent plan dropped) are the controller's signals. production() fills what the dictation side owns, the shell the rest; a
// seam left empty gets its Null answer (not signed in, no model, no recorder, nothing shown) and a log
// line, never a silent pass.
struct SessionServices {
    // The recorder.
    std::function<std::optional<AudioRecorder::Error>()> startRecording;
    std::function<AudioRecorder::StopOutcome()> stopRecording;
    std::function<void()> warmUpRecorder; // queued on a utility thread by the caller's choice
    std::function<void()> muteOutput;
    std::function<void()> restoreOutput;
    std::function<void()> warmUpCleaner; // queued on the pipeline queue

    // The start gate.
    std::function<bool()> agentConnectPromptShowing;
    std::function<bool()> hasAuthToken;
    std::function<bool()> welcomeShown;
    std::function<bool()> hasUsableASRModel;
    std::function<std::optional<QString>()> frontmostApplication;
    std::function<bool()> secureInputEnabled;
    std::function<bool()> onboardingOwnsDictationKeys;

    // The target's context at release.
    std::function<std::optional<QString>()> textBeforeCaret;
    std::function<StyleCategory(const std::optional<QString>&)> styleCategory;
    std::function<std::optional<QString>(const std::optional<QString>&)> voiceToAgentPlan; // agent session id

    // The delegate's side.
    std::function<void(AppDelegateState)> setState; // with the status icon, caret indicator and overlay
    std::function<void()> overlayRefresh;
    std::function<void()> showDictating; // the overlay's dictating look
    std::function<void(const QString& title, const QString& message)> showStatusWarning;
    std::function<void()> showDictationFailed; // the overlay's look of a failed dictation
    std::function<void(const QString& sound, const QString& moment)> playSound;
    std::function<void()> showSignInCard;
    std::function<void()> showWelcomeCard;
    std::function<void()> shakeAgentCard;
    std::function<void()> openSettings;
    std::function<void()> hideCaretIndicator;
    std::function<void(int words)> setCaretWordCount;
    std::function<void(const std::optional<QString>& target, const QString& reason)> removePlaceholderSpace;

    // The hand-over; the pipeline queue runs it.
    std::function<void(std::function<void()>)> queuePipeline;

    // Every slot, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

    // recorder and pipelineQueue must outlive the services.
    [[nodiscard]] static SessionServices production(AudioRecorder& recorder, DispatchQueue& pipelineQueue);

    // Gives every empty seam its Null answer and returns the names of those seams.
    QStringList fillEmptyWithNullAnswers();
    [[nodiscard]] QStringList emptySeams() const;
};
