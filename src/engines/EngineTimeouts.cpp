/*
 * Hands out one shared, modifiable set of limits, built on first use.
 */
#include "engines/EngineTimeouts.h"

EngineTimeouts& EngineTimeouts::current()
{
    static EngineTimeouts timeouts;
    return timeouts;
}
