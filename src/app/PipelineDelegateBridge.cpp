#include "app/PipelineDelegateBridge.h"

#include "app/AgentHUDWiring.h"
#include "app/AppDelegate.h"
#include "app/SessionSyncWiring.h"
#include "app/VoiceAgentWiring.h"
#include "core/SlotInventory.h"
#include "dictation/pipeline/DictationSessionController.h"

#include <QPointer>

SessionServices makeSessionServices(AudioRecorder& recorder, AppDelegate& delegate)
{
    SessionServices s = SessionServices::production(recorder, delegate.pipelineQueue());
    QPointer<AppDelegate> weak(&delegate);
    s.setState = [weak](AppDelegateState state) {
        if (weak)
            weak->setState(state);
    };
    s.showStatusWarning = [weak](const QString& title, const QString& message) {
        if (weak)
            weak->showStatusWarning(title, message);
    };
    s.showSignInCard = [weak] {
        if (weak)
            weak->showSignInCard();
    };
    s.showWelcomeCard = [weak] {
        if (weak)
            weak->showWelcomeCard();
    };
    s.openSettings = [weak] {
        if (weak)
            weak->openSettings();
    };

    const DelegateServices& services = delegate.services();
    s.hasAuthToken = [account = services.account] { return account->hasAuthToken(); };
    s.onboardingOwnsDictationKeys = [windows = services.windows] { return windows->onboardingOwnsDictationKeys(); };
    s.playSound = [sounds = services.sounds](const QString& cue, const QString& moment) { sounds->play(cue, moment); };
    const auto home = services.home;
    s.agentConnectPromptShowing = [home] { return home->agentConnectPromptShowing(); };
    s.shakeAgentCard = [home] { home->shakeAgentCard(); };
    s.showDictating = [home] { home->showDictating(); };
    s.overlayRefresh = [home] { home->overlayRefresh(); };
    s.showDictationFailed = [home] { home->showDictationFailed(); };
    s.hideCaretIndicator = [home] { home->hideCaretIndicator(); };
    s.setCaretWordCount = [home](int words) { home->setCaretWordCount(words); };
    const auto agent = services.agent;
    s.voiceToAgentPlan = [agent](const std::optional<QString>& target) { return agent->voiceToAgentPlan(target); };
    SlotAudit::check(s.slotInventory());
    return s;
}

void connectSessionBroadcasts(DictationSessionController& session, AppDelegate& delegate)
{
    const DelegateServices& services = delegate.services();
    AgentHUDWiring::connectSession(session);
    const auto agent = services.agent;
    QObject::connect(&session, &DictationSessionController::dictationStarted, &session,
        [agent](const std::optional<QString>& target) { agent->noteDictationStart(target); });
    QObject::connect(&session, &DictationSessionController::voiceToAgentDisarmed, &session,
        [agent] { agent->disarmVoiceToAgent(); });
    SessionSyncWiring::connectSession(session);
    QObject::connect(&session, &DictationSessionController::dictationDelivered, &session,
        [updater = services.updater, weak = QPointer<AppDelegate>(&delegate)] {
            if (weak)
                weak->withdrawStatusWarning();
            updater->showFeedbackPromptIfDue();
        });
}

PipelineServices makePipelineServices(AudioRecorder& recorder)
{
    PipelineServices s = PipelineServices::production(recorder);
    SessionSyncWiring::connectPipeline(s);
    AgentHUDWiring::connectPipeline(s);
    VoiceAgentWiring::connectPipeline(s);
    SlotAudit::check(s.slotInventory());
    return s;
}
