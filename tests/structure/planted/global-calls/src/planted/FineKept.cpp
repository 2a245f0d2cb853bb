#include "core/Globals.h"

// A kept service, named in ARCHITECTURE.md.
int plantedKept()
{
    return Kept::shared().value;
}
