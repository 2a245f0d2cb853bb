#include "platform/Facility.h"

// A builder of the start that is not where the start looks the facilities up: an alias look-up at each press.
bool plantedPress()
{
    return KeyTaps::get()->installed;
}
