#include "dictation/pipeline/StartGate.h"

#include "core/Settings.h"

bool NullStartGate::welcomeShown() const
{
    // The welcome flag is the program's own setting: it holds even without a shell.
    return restingHintWelcomeShown();
}
