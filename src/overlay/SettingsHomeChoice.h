#pragma once

#include "overlay/HomeChoice.h"

#include <memory>

class NotchedScreen;
class UserDefaults;

// The home the user's settings in defaults (which outlive it) name, the notch only while a screen has one. An empty
// screens role gets its Null (no notch, logged).
class SettingsHomeChoice final : public HomeChoice {
public:
    SettingsHomeChoice(const UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens);
    [[nodiscard]] bool isNotch() const override;

    // The screens it asks (for the wiring's check).
    [[nodiscard]] const std::shared_ptr<const NotchedScreen>& notchedScreen() const { return m_screens; }

private:
    const UserDefaults& m_defaults;
    std::shared_ptr<const NotchedScreen> m_screens;
};
