/*
 * Drops the cue itself and logs only the moment's label.
 */
#include "overlay/notch/NotchSounds.h"

#include "platform/Log.h"

void NullNotchSounds::play(SoundCue, const QString& moment)
{
    qv::log(QStringLiteral("notch: nessun suono per \"%1\"").arg(moment));
}
