/*
 * Both calls pass straight through; the leading :: picks the kit's free function, since the bare
 * name would recurse.
 */
#include "settings/KitSettingsNotices.h"

#include "uikit/SoundCuePlayer.h"

void KitSettingsNotices::playSoundNow(SoundCue cue, const QString& moment)
{
    ::playSoundNow(cue, moment);
}

void KitSettingsNotices::showToast(const QString& text, QVToastCenter::Kind kind)
{
    QVToastCenter::shared().showToast(text, kind);
}
