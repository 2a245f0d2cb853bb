#pragma once

#include "settings/SettingsNotices.h"

// The settings pages' cues and toasts through the kit's sound player and toast centre.
class KitSettingsNotices final : public SettingsNotices {
public:
    void playSoundNow(SoundCue cue, const QString& moment) override;
    void showToast(const QString& text, QVToastCenter::Kind kind) override;
};
