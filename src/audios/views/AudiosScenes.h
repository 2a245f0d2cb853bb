#pragma once

#include "uikit/UIShots.h"

// The audios section for the offscreen renderer: both tabs with rows, the empty and sync-off cards,
// the imported audio's detail sheet and the sync notice.
namespace AudiosScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
}
