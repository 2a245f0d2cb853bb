#include "core/Globals.h"

// A current() over a file's variable.
long plantedCurrent()
{
    return Clock::current()->now;
}
