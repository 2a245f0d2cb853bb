#include "settings/SettingsShowcase.h"

#include "onboarding/showcase/AICleanupAnimation.h"
#include "onboarding/showcase/AgenticModeAnimation.h"
#include "onboarding/showcase/QVHomeMiniView.h"

namespace SettingsShowcase {

// The pictures take the scheme of the page they sit in, so the scheme argument only documents the call.
QWidget* AICleanupAnimation(bool enabled, ColorScheme scheme)
{
    Q_UNUSED(scheme);
    return new ::AICleanupAnimation(enabled);
}

QWidget* AgenticModeAnimation(ColorScheme scheme)
{
    Q_UNUSED(scheme);
    return new ::AgenticModeAnimation();
}

QWidget* QVHomeMiniPreview(const QString& mode, const QString& hex, bool isDark)
{
    const QVHomeMode home = mode == QStringLiteral("notch") ? QVHomeMode::notch : QVHomeMode::bar;
    return ::QVHomeMiniPreview::make(home, hex, isDark);
}

} // namespace SettingsShowcase
