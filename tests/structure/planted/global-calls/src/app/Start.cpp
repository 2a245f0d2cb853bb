#include "core/Globals.h"
#include "platform/Facility.h"

// The start looks each up once and hands it on.
bool start()
{
    Registry::instance().value = 1;
    return Facility<KeyTap>::get()->installed;
}
