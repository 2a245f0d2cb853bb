#include "platform/Facility.h"

// A facility looked up outside the start.
bool plantedLookup()
{
    return Facility<KeyTap>::get()->installed;
}
