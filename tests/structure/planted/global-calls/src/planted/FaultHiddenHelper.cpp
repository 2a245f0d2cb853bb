#include "core/Globals.h"

// A standard() that reaches its instance through a helper.
int plantedStandard()
{
    return Settings::standard().value;
}
