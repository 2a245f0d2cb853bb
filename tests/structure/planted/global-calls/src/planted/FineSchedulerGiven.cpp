#include "core/Globals.h"

// A scheduler handed in: nothing is consulted here.
int plantedSchedulerGiven(Scheduler& scheduler)
{
    Ticker ticker(scheduler);
    return ++ticker.scheduler.pending;
}
