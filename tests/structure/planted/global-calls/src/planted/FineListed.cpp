#include "core/Globals.h"

// Today's call, in the allow-list.
int plantedListed()
{
    return Legacy::instance().value;
}
