#pragma once

#include "uikit/QVTheme.h"

#include <memory>

class AICleanupAnimation;
class NotchedScreen;
class Scheduler;
class UserDefaults;
class QWidget;

// The illustrations the settings pages show, one factory each. Each returns a new widget of the
// illustration's size, owned by the caller.
namespace SettingsShowcase {

// The context-aware cleanup explainer of the Dictation page; dimmed while enabled is false.
[[nodiscard]] ::AICleanupAnimation* AICleanupAnimation(bool enabled, ColorScheme scheme, Scheduler& scheduler);
// The agent-mode film with its legend, above the agents switch; the legend names the notch where the screens have
// one; its colours follow the settings in defaults (which outlive it).
[[nodiscard]] QWidget* AgenticModeAnimation(std::shared_ptr<const NotchedScreen> screens, ColorScheme scheme,
    const UserDefaults& defaults, Scheduler& scheduler);

} // namespace SettingsShowcase
