/*
 * Counts open recorders, so recording stays active until each begin() has its end().
 */
#include "core/ShortcutRecording.h"

namespace ShortcutRecording {
namespace {
int recorders = 0;
} // namespace

void begin()
{
    ++recorders;
}

void end()
{
    if (recorders > 0)
        --recorders;
}

bool active()
{
    return recorders > 0;
}

} // namespace ShortcutRecording
