#pragma once

#include "uikit/UIShots.h"

#include <QList>
#include <QString>

// The caret indicator beside a line of text, for the screenshot renderer.
class Scheduler;

namespace CaretScenes {

// The views animate on the given scheduler, which outlives the scenes.
[[nodiscard]] QList<UIShots::Scene> scenes(Scheduler& scheduler);
// Every scene in both schemes as "<name>-light.png" and "<name>-dark.png"; the number written.
int render(const QString& directory, Scheduler& scheduler);

} // namespace CaretScenes
