#pragma once

#include "uikit/UIShots.h"

#include <QList>
#include <QString>

// The notch wings in each of their looks, for the screenshot renderer: the top of a screen with
// the wings open around a 185 pt notch.
class Scheduler;

namespace NotchScenes {

// The views animate on the given scheduler, which outlives the scenes.
[[nodiscard]] QList<UIShots::Scene> scenes(Scheduler& scheduler);
// Every scene in both schemes as "<name>-light.png" and "<name>-dark.png"; the number written.
int render(const QString& directory, Scheduler& scheduler);

} // namespace NotchScenes
