#pragma once

#include "dictation/pipeline/PipelineServices.h"
#include "dictation/pipeline/SessionServices.h"

class AppDelegate;
class AudioRecorder;

// The dictation session's services in the program: the dictation side's own (recorder, model check,
// frontmost application, welcome flag) and, for the rest, the delegate and the services it drives
// (account, home, sounds, agent, windows). The delegate's hooks hold it weakly and do nothing once it
// is gone. Seams whose subsystem is not in this build stay empty and get their Null answer.
[[nodiscard]] SessionServices makeSessionServices(AudioRecorder& recorder, AppDelegate& delegate);

// The dictation pipeline's services in the program: the dictation side's own and the session sync, the
// agent card and voice-to-agent. Checked for empty slots as it is built.
[[nodiscard]] PipelineServices makePipelineServices(AudioRecorder& recorder);
