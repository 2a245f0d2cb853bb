#pragma once

#include "uikit/UIShots.h"

// Still frames of every illustration at fixed moments, for the screenshot renderer.
namespace ShowcaseScenes {

[[nodiscard]] QList<UIShots::Scene> scenes();
// Every scene in both schemes as "<name>-light.png" and "<name>-dark.png"; the number written.
int render(const QString& directory);

} // namespace ShowcaseScenes
