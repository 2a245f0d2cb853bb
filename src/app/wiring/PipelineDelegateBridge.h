#pragma once

#include "dictation/pipeline/PipelineServices.h"
#include "dictation/pipeline/SessionServices.h"

struct AgentObjects;
class AppDelegate;
class AudioRecorder;
class DictationSessionController;
class SessionSyncWiring;
class VoceAI;

// The dictation session's services in the program: the dictation side's own (recorder, model check,
// frontmost application, welcome flag; the cleaner's warm-up in the delegate's engines' environment) and, for the rest,
// the delegate and the services it drives (account, home, sounds, agent, windows). The delegate's hooks hold it weakly
// and do nothing once it is gone. Seams whose subsystem is not in this build stay empty and get their Null answer.
[[nodiscard]] SessionServices makeSessionServices(AudioRecorder& recorder, AppDelegate& delegate);

// What hears of the session's dictations, in this order: the agent card and voice-to-agent of a start or a
// dropped plan (the card open at the start is captured first), and of a delivery the usage counters, the
// withdrawal of the last warning (whatever failed before works now), then the feedback prompt (after
// the dictation was counted).
void connectSessionBroadcasts(DictationSessionController& session, AppDelegate& delegate, SessionSyncWiring& sync);

// The dictation pipeline's services in the program: the dictation side's own and the session sync, the
// agent card and the voice-to-agent controller, over the given records, the agent objects' card and voice, the
// injector and the engines' environment. Checked for empty slots as it is built.
[[nodiscard]] PipelineServices makePipelineServices(AudioRecorder& recorder, std::shared_ptr<DictationRecords> records,
    const std::shared_ptr<SessionSyncWiring>& sync, const AgentObjects& agent, std::shared_ptr<Injector> injector,
    std::shared_ptr<const EngineEnvironment> engines);
