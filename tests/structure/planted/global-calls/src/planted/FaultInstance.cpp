#include "core/Globals.h"

// A singleton called instance(), consulted on the road.
int plantedInstance()
{
    return ++Registry::instance().value;
}
