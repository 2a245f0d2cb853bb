/*
 * Builds the sets of services that the dictation session and the pipeline run on, and links the
 * session's signals to what reacts to them. Both builders start from the dictation side's
 * production set, put the program's own services in further slots, and audit the slots before
 * returning. The connections depend on their order, because Qt calls a signal's direct connections
 * in the order they were made.
 */
#include "app/wiring/ProgramDictationServices.h"

#include "app/shell/AgentObjects.h"
#include "app/shell/CaptureControl.h"
#include "app/shell/DelegateServices.h"
#include "app/wiring/AgentDictationTarget.h"
#include "app/wiring/AgentHUDWiring.h"
#include "app/wiring/DelegateStartGate.h"
#include "app/wiring/HUDAgentCardRouting.h"
#include "app/wiring/RecordersShortcutRecording.h"
#include "app/wiring/SessionSyncWiring.h"
#include "app/wiring/ShellDictationUi.h"
#include "app/wiring/SyncedDictationRecords.h"
#include "core/SlotInventory.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "platform/DesktopFacilities.h"
#include "platform/OutputMute.h"

#include <QPointer>

SessionServices makeSessionServices(const UserDefaults& defaults, AudioRecorder& recorder,
    const DelegateServices& services, const DesktopFacilities& desktop,
    std::shared_ptr<const DictationKeyClaims> keyClaims, SessionSignals& shell)
{
    SessionServices s = SessionServices::production(
        recorder, *services.pipelineQueue, services.textInjector, desktop.outputMute, services.engineEnvironment);
    s.gate = std::make_shared<DelegateStartGate>(
        defaults, services.account, services.home, std::move(keyClaims), services.models, desktop.frontmost);
    s.target = std::make_shared<AgentDictationTarget>(services.agent, services.textInjector);
    s.shortcutRecording = std::make_shared<RecordersShortcutRecording>();
    const auto ui = std::make_shared<ShellDictationUi>(shell, services.home, services.sounds);
    // Audited through the concrete type, before ui goes into its slot in s.
    SlotAudit::check(ui->slotInventory());
    s.ui = ui;
    // Has to follow the last assignment: a slot filled later would be audited in its earlier
    // state.
    SlotAudit::check(s.slotInventory());
    return s;
}

void connectSessionBroadcasts(DictationSessionController& session, const DelegateServices& services,
    SessionSyncWiring& sync, SessionSignals& shell)
{
    AgentHUDWiring::connectSession(session, *services.agentObjects->hud);
    // Copied for the lambdas below, which outlive this call and so must not refer to services.
    const auto agent = services.agent;
    QObject::connect(&session, &DictationSessionController::dictationStarted, &session,
        [agent](const std::optional<QString>& target) { agent->noteDictationStart(target); });
    QObject::connect(&session, &DictationSessionController::voiceToAgentDisarmed, &session,
        [agent] { agent->disarmVoiceToAgent(); });
    // Moved below the next connection, this would let the feedback prompt be decided before the
    // dictation is counted.
    sync.connectSession(session);
    QObject::connect(&session, &DictationSessionController::dictationDelivered, &session,
        [updater = services.updater, weak = QPointer<SessionSignals>(&shell)] {
            // The shell may go before the session does; its signal is then skipped, but the
            // feedback prompt is still considered.
            if (weak)
                Q_EMIT weak->dictationDelivered();
            updater->showFeedbackPromptIfDue();
        });
}

PipelineServices makePipelineServices(AudioRecorder& recorder, std::shared_ptr<DictationRecords> records,
    const std::shared_ptr<SessionSyncWiring>& sync, const AgentObjects& agent, std::shared_ptr<Injector> injector,
    std::shared_ptr<const EngineEnvironment> engines)
{
    PipelineServices s
        = PipelineServices::production(recorder, std::move(records), std::move(injector), std::move(engines));
    // Wraps the records that production put in this slot, so it must come after that call and run
    // once; a second pass would wrap the wrapper.
    s.records = std::make_shared<SyncedDictationRecords>(s.records, sync);
    // The card is dereferenced and must exist by now; the voice is passed on as it is.
    s.agentCards = std::make_shared<HUDAgentCardRouting>(*agent.hud, agent.voice);
    SlotAudit::check(s.slotInventory());
    return s;
}
