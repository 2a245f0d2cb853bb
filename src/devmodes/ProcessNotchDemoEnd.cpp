#include "devmodes/ProcessNotchDemoEnd.h"

#include "devmodes/ModeSupport.h"

void ProcessNotchDemoEnd::endDemo(int status)
{
    // The status is the verdict: nothing left to tidy may crash on the way out and change it.
    DevModes::endProcess(status, 0);
}
