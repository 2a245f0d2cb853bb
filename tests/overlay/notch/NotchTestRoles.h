#pragma once

#include "overlay/HomeChoice.h"
#include "overlay/notch/NotchOverlay.h"
#include "overlay/notch/NotchScreenSource.h"
#include "overlay/notch/NotchSounds.h"
#include "overlay/notch/SettingsNotchMotion.h"
#include "platform/UserDefaults.h"

#include <QStringList>

#include <memory>
#include <vector>

// The wings' roles over a test's own values: the screens and the home it changes as it goes, and the
// moments of the cues played; the motion is the user's settings.
struct NotchTestRoles {
    std::vector<NotchScreen> screens;
    bool home = true;
    QStringList sounds;

    [[nodiscard]] NotchOverlay::Roles roles()
    {
        struct Screens final : NotchScreenSource {
            explicit Screens(NotchTestRoles& owner)
                : owner(owner)
            {
            }
            std::vector<NotchScreen> screens() const override { return owner.screens; }
            NotchTestRoles& owner;
        };
        struct Home final : HomeChoice {
            explicit Home(NotchTestRoles& owner)
                : owner(owner)
            {
            }
            bool isNotch() const override { return owner.home; }
            NotchTestRoles& owner;
        };
        struct Sounds final : NotchSounds {
            explicit Sounds(NotchTestRoles& owner)
                : owner(owner)
            {
            }
            void play(SoundCue, const QString& moment) override { owner.sounds << moment; }
            NotchTestRoles& owner;
        };
        return { std::make_shared<Screens>(*this), std::make_shared<Home>(*this),
            std::make_shared<SettingsNotchMotion>(UserDefaults::standard()), std::make_shared<Sounds>(*this) };
    }
};
