#pragma once

#include "uikit/UIShots.h"

#include <QList>
#include <QString>

// The notch wings in each of their looks, for the screenshot renderer: the top of a screen with
// the wings open around a 185 pt notch.
class Scheduler;
class UserDefaults;

namespace NotchScenes {

// The views read the look's settings in defaults and animate on the given scheduler, which both outlive the scenes.
[[nodiscard]] QList<UIShots::Scene> scenes(const UserDefaults& defaults, Scheduler& scheduler);
// Every scene in both schemes as "<name>-light.png" and "<name>-dark.png"; the number written.
int render(const QString& directory, const UserDefaults& defaults, Scheduler& scheduler);

} // namespace NotchScenes
