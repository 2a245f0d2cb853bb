#include "settings/SettingsShowcase.h"

#include "onboarding/showcase/AICleanupAnimation.h"
#include "onboarding/showcase/AgenticModeAnimation.h"

namespace SettingsShowcase {

// The pictures take the scheme of the page they sit in, so the scheme argument only documents the call.
::AICleanupAnimation* AICleanupAnimation(bool enabled, ColorScheme scheme, Scheduler& scheduler)
{
    Q_UNUSED(scheme);
    return new ::AICleanupAnimation(enabled, nullptr, Clock::system(), scheduler);
}

QWidget* AgenticModeAnimation(std::shared_ptr<const NotchedScreen> screens, ColorScheme scheme,
    const UserDefaults& defaults, Scheduler& scheduler)
{
    Q_UNUSED(scheme);
    return new ::AgenticModeAnimation(std::move(screens), nullptr, defaults, Clock::system(), scheduler);
}

} // namespace SettingsShowcase
