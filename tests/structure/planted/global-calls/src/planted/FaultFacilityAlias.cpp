#include "platform/Facility.h"

// The same look-up through an alias.
void plantedAlias()
{
    KeyTaps::get()->installed = true;
}
