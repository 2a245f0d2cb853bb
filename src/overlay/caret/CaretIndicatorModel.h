#pragma once

#include "overlay/CaretIndicatorPhase.h"

#include <QDateTime>
#include <QRectF>

#include <optional>

// The indicator's state: the phase wanted (none: no indicator), when it started, and the accepted
// caret rectangle (none: the pill shows the phase instead).
struct CaretIndicatorModel {
    std::optional<CaretIndicatorPhase> phase;
    std::optional<QDateTime> startedAt;
    std::optional<QRectF> caret;
    bool operator==(const CaretIndicatorModel&) const = default;

    // Sets phase and start; keeps the rectangle only when it is a plausible caret. Returns it.
    std::optional<QRectF> update(CaretIndicatorPhase newPhase, const std::optional<QRectF>& rect, const QDateTime& at);
};
