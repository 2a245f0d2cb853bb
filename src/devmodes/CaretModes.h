#pragma once

#include "overlay/caret/CaretLocator.h"

#include <QJsonObject>
#include <QRectF>

#include <memory>
#include <optional>

class CaretAccess;
class Scheduler;
class UserDefaults;

// The caret probe (where the locator finds the focused caret, round after round) and the caret show
// (the real indicator placed once at the caret), each printing one JSON record per finding.
namespace CaretModes {

// The record of one finding; primaryTop is the first screen's top edge, for the "Top" rectangles.
QJsonObject probeRecord(
    const CaretLocator::CaretDiagnosis& diagnosis, const std::optional<QRectF>& panel, double primaryTop);
// The record as one line of compact JSON with its keys sorted.
QString recordText(const QJsonObject& record);
// A variable read as a decimal number, else the default.
double envDouble(const char* name, double fallback);

// Both schedule their work on the running event loop and end the process themselves; they read the caret through
// the given facility. The show's indicator animates on the scheduler and follows the settings in defaults.
void runProbe(std::shared_ptr<CaretAccess> access);
void runShow(std::shared_ptr<CaretAccess> access, const UserDefaults& defaults, Scheduler& scheduler);

} // namespace CaretModes
