#pragma once

#include "onboarding/OnboardingHost.h"

class AudioCapture;

// The onboarding's microphone row: granted when a stream opens. What is missing is said in the interface
// language; the sound server's own reason, written for the log, goes to the log.
OnboardingHost::Permission microphonePermission(AudioCapture& capture);
