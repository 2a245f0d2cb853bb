#include "core/Globals.h"

// A member named current() that reaches no static storage, and a counter handed by the caller.
int plantedMember(Counter& counter)
{
    return counter.current();
}
