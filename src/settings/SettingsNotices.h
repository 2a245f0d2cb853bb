#pragma once

#include "core/SlotInventory.h"
#include "platform/Log.h"
#include "uikit/QVToastCenter.h"
#include "uikit/SoundCue.h"

#include <QString>

// What the settings pages let the user hear and see outside the page: a cue played now, a toast.
class SettingsNotices {
public:
    virtual ~SettingsNotices() = default;
    virtual void playSoundNow(SoundCue cue, const QString& moment) = 0;
    virtual void showToast(const QString& text, QVToastCenter::Kind kind) = 0;
};

// No notices: the cue and the toast go to the log only.
class NullSettingsNotices final : public SettingsNotices, public NullRole {
public:
    void playSoundNow(SoundCue, const QString& moment) override
    {
        qv::log(QStringLiteral("impostazioni: nessun suono per ") + moment);
    }
    void showToast(const QString& text, QVToastCenter::Kind) override
    {
        qv::log(QStringLiteral("impostazioni: nessun avviso per ") + text);
    }
};
