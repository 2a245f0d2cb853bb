/*
 * Asks ShortcutRecording at each call and keeps no state here.
 */
#include "app/wiring/RecordersShortcutRecording.h"

#include "core/ShortcutRecording.h"

bool RecordersShortcutRecording::recording() const
{
    return ShortcutRecording::active();
}
