/*
 * Builds the process-wide objects on first use and hands the same one to later callers;
 * Counter::current() instead changes the object it is called on.
 */
#include "core/Globals.h"

namespace {
Clock* theClock = nullptr;

Store& storeHolder()
{
    static Store store;
    return store;
}
} // namespace

Registry& Registry::instance()
{
    static Registry registry;
    return registry;
}

Clock* Clock::current()
{
    // Made by the first call and never deleted here, so the pointer stays good afterwards.
    if (!theClock)
        theClock = new Clock;
    return theClock;
}

Legacy& Legacy::instance()
{
    static Legacy legacy;
    return legacy;
}

Kept& Kept::shared()
{
    static Kept kept;
    return kept;
}

Scheduler& Scheduler::main()
{
    static Scheduler scheduler;
    return scheduler;
}

Store& Settings::standard()
{
    return storeHolder();
}

int Counter::current()
{
    // Counts before returning: from 0, the first call gives 1, the next 2.
    return ++count;
}

// The accessors' own file may use them.
void bumpEverything()
{
    Registry::instance().value++;
    Legacy::instance().value++;
    Settings::standard().value++;
}
