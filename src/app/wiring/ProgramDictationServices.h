#pragma once

#include "dictation/pipeline/PipelineServices.h"
#include "dictation/pipeline/SessionServices.h"

struct AgentObjects;
struct DelegateServices;
struct DesktopFacilities;
class DictationKeyClaims;
class AudioRecorder;
class DictationSessionController;
class SessionSignals;
class SessionSyncWiring;
class UserDefaults;
class VoceAI;

// The dictation session's services in the program: the dictation side's own (recorder, model check,
// frontmost application, welcome flag; the cleaner's warm-up in the engines' environment) over the pipeline's queue,
// and, for the rest, the services the start built before it (account, home, sounds, agent, windows) and the shell's
// signals; the gate reads the claims on the dictation keys, the desktop's application in front and its settings in
// defaults, and a press asks
// the program's shortcut recorders. Seams whose
// subsystem is not in this build stay empty and get their Null answer.
[[nodiscard]] SessionServices makeSessionServices(const UserDefaults& defaults, AudioRecorder& recorder,
    const DelegateServices& services, const DesktopFacilities& desktop,
    std::shared_ptr<const DictationKeyClaims> keyClaims, SessionSignals& shell);

// What hears of the session's dictations, in this order: the agent card and voice-to-agent of a start or a
// dropped plan (the card open at the start is captured first), and of a delivery the usage counters, the
// shell (whatever failed before works now, so its last warning goes), then the feedback prompt (after
// the dictation was counted).
void connectSessionBroadcasts(DictationSessionController& session, const DelegateServices& services,
    SessionSyncWiring& sync, SessionSignals& shell);

// The dictation pipeline's services in the program: the dictation side's own and the session sync, the
// agent card and the voice-to-agent controller, over the given records, the agent objects' card and voice, the
// injector and the engines' environment. Checked for empty slots as it is built.
[[nodiscard]] PipelineServices makePipelineServices(AudioRecorder& recorder, std::shared_ptr<DictationRecords> records,
    const std::shared_ptr<SessionSyncWiring>& sync, const AgentObjects& agent, std::shared_ptr<Injector> injector,
    std::shared_ptr<const EngineEnvironment> engines);
