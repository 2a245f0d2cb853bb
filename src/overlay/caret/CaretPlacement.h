#pragma once

#include "overlay/caret/CaretFontChoice.h"
#include "overlay/caret/CaretStrategy.h"

#include <QRectF>

#include <optional>

// Where the caret indicator goes, in screen coordinates (y upward).
struct CaretPlacement {
    QRectF rect;
    double lineHeight = 0; // at least 12 for a found caret
    CaretStrategy strategy = CaretStrategy::pill;
    bool barsOnly = false; // no room right of the caret for the label
    bool clamped = false; // moved inside the field or window
    std::optional<CaretFontChoice> font;
    bool operator==(const CaretPlacement&) const = default;

    // No caret rectangle: the indicator hands its phase to the pill.
    static CaretPlacement pill() { return {}; }
};
