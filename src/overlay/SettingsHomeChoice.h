#pragma once

#include "overlay/HomeChoice.h"

#include <memory>

class NotchedScreen;

// The home the user's settings name, the notch only while a screen has one. An empty screens role gets its Null
// (no notch, logged).
class SettingsHomeChoice final : public HomeChoice {
public:
    explicit SettingsHomeChoice(std::shared_ptr<const NotchedScreen> screens);
    [[nodiscard]] bool isNotch() const override;

    // The screens it asks (for the wiring's check).
    [[nodiscard]] const std::shared_ptr<const NotchedScreen>& notchedScreen() const { return m_screens; }

private:
    std::shared_ptr<const NotchedScreen> m_screens;
};
