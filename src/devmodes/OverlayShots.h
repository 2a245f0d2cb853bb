#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

// The floating dictation overlays as files (QUENVALE_OVERLAY_SHOT names the folder): the dictating pill in
// three sizes and stood up, the resting bar at each screen edge, and the bar opened into the dictate box.
class Scheduler;
class UserDefaults;

namespace OverlayShots {

struct PillSize {
    QString name;
    double scale;
};

[[nodiscard]] const QList<PillSize>& pillSizes();
[[nodiscard]] const QStringList& lineEdges();
// What the pills are given as the microphone's level.
[[nodiscard]] float sampleLevel();
// The files written and their sizes in points, in order, for the bar settings in defaults.
[[nodiscard]] QList<std::pair<QString, QSizeF>> expectedFiles(const UserDefaults& defaults);

// Acts only when QUENVALE_OVERLAY_SHOT holds a folder; the number of files that could not be written. The views
// follow the settings in defaults and animate on the scheduler.
int render(const UserDefaults& defaults, Scheduler& scheduler);

} // namespace OverlayShots
