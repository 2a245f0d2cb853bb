#include "core/SettingsKeys.h"

// Read and written typed.
bool plantedTyped(UserDefaults& defaults)
{
    writeShowsBar(defaults, true);
    return readShowsBar(defaults);
}
