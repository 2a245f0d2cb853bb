#include "core/Globals.h"
#include "platform/Facility.h"

// The start looks each up once and hands it on.
bool start()
{
    Registry::instance().value = 1;
    Ticker ticker(Scheduler::main());
    ticker.scheduler.pending = 0;
    return Facility<KeyTap>::get()->installed;
}
