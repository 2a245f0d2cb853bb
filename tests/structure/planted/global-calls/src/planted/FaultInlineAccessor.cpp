#include "core/Globals.h"

// An accessor defined in a header, inlined here.
int plantedInline()
{
    return ++Inline::get().value;
}
