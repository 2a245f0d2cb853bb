#pragma once

#include "core/SlotInventory.h"
#include "platform/Log.h"

#include <QUrl>

// What the settings pages ask of the desktop: a link or folder opened, the sound settings shown.
class SettingsDesktop {
public:
    virtual ~SettingsDesktop() = default;
    // Opens a link or a folder with the desktop; false when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;
    // The desktop's sound settings (where the microphone is allowed and chosen); false when none exists.
    virtual bool openSoundSettings() = 0;
};

// No desktop: nothing opens, and the page hears so.
class NullSettingsDesktop final : public SettingsDesktop, public NullRole {
public:
    bool openUrl(const QUrl& url) override
    {
        qv::log(QStringLiteral("impostazioni: nessun desktop per aprire ") + url.toString());
        return false;
    }
    bool openSoundSettings() override
    {
        qv::log(QStringLiteral("impostazioni: nessun desktop per le impostazioni audio"));
        return false;
    }
};
