#pragma once

#include "uikit/UIShots.h"

// The page blocks for the offscreen renderer: the page header, the promotion banner, the rename
// sheet and the underline tab bar.
namespace BlockScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
}
