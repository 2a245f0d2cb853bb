#include "core/Globals.h"

// The main scheduler, consulted through a constructor's default argument.
int plantedDefaultArgument()
{
    Ticker ticker;
    return ++ticker.scheduler.pending;
}
