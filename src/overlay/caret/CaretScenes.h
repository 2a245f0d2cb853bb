#pragma once

#include "uikit/UIShots.h"

#include <QList>
#include <QString>

// The caret indicator beside a line of text, for the screenshot renderer.
namespace CaretScenes {

[[nodiscard]] QList<UIShots::Scene> scenes();
// Every scene in both schemes as "<name>-light.png" and "<name>-dark.png"; the number written.
int render(const QString& directory);

} // namespace CaretScenes
