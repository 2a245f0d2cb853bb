#pragma once

#include "uikit/UIShots.h"

// The update dialogs (the offer with and without notes, up to date, the failed check, the failed update,
// the what's-new note, the feedback prompt) and the feedback window (empty, filled, sending, failed,
// thanks) for the offscreen renderer.
namespace UpdateScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
} // namespace UpdateScenes
