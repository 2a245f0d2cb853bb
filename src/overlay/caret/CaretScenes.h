#pragma once

#include "uikit/UIShots.h"

#include <QList>
#include <QString>

// The caret indicator beside a line of text, for the screenshot renderer.
class Scheduler;
class UserDefaults;

namespace CaretScenes {

// The views read the look's settings in defaults and animate on the given scheduler, which both outlive the scenes.
[[nodiscard]] QList<UIShots::Scene> scenes(const UserDefaults& defaults, Scheduler& scheduler);
// Every scene in both schemes as "<name>-light.png" and "<name>-dark.png"; the number written.
int render(const QString& directory, const UserDefaults& defaults, Scheduler& scheduler);

} // namespace CaretScenes
