/*
 * Answers from the current settings on each call; the constructor replaces an empty screens
 * pointer because isNotch() dereferences it.
 */
#include "overlay/SettingsHomeChoice.h"

#include "core/NotchedScreen.h"
#include "core/Settings.h"

SettingsHomeChoice::SettingsHomeChoice(const UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens)
    : m_defaults(defaults)
    , m_screens(screens ? std::move(screens) : std::make_shared<NullNotchedScreen>())
{
}

bool SettingsHomeChoice::isNotch() const
{
    return homeIsNotch(m_defaults, *m_screens);
}
