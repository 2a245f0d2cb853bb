/*
 * Builds the service sets of the dictation session and the pipeline, and ties the session's
 * signals to the agent, the sync and the updater. Both builders begin with the production set,
 * replace the parts that belong to the program, then check the slots before handing the set out.
 */
#include "app/PipelineDelegateBridge.h"

#include "app/AgentDictationTarget.h"
#include "app/AgentHUDWiring.h"
#include "app/AppDelegate.h"
#include "app/DelegateDictationUi.h"
#include "app/DelegateStartGate.h"
#include "app/HUDAgentCardRouting.h"
#include "app/SessionSyncWiring.h"
#include "app/SyncedDictationRecords.h"
#include "core/SlotInventory.h"
#include "dictation/pipeline/DictationSessionController.h"

#include <QPointer>

SessionServices makeSessionServices(AudioRecorder& recorder, AppDelegate& delegate)
{
    SessionServices s = SessionServices::production(recorder, delegate.pipelineQueue());
    const DelegateServices& services = delegate.services();
    s.gate = std::make_shared<DelegateStartGate>(services.account, services.home, services.windows);
    s.target = std::make_shared<AgentDictationTarget>(services.agent);
    s.ui = std::make_shared<DelegateDictationUi>(delegate);
    // Checked after the replacements, so that the audit sees the final slots.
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
    // The session is sender and context, so the connection ends with it. The warning needs a
    // living delegate; the feedback prompt goes through the captured updater and does not.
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
    // The new records object wraps the one production() made, so the old value is passed in before
    // it is overwritten.
    s.records = std::make_shared<SyncedDictationRecords>(s.records);
    s.agentCards = std::make_shared<HUDAgentCardRouting>(AgentHUDWiring::controller());
    SlotAudit::check(s.slotInventory());
    return s;
}
