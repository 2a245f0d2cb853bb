/*
 * Replaces the whole state at each update: a refused rectangle also clears the caret kept before,
 * while phase and start change either way.
 */
#include "overlay/caret/CaretIndicatorModel.h"

#include "overlay/caret/CaretRects.h"

std::optional<QRectF> CaretIndicatorModel::update(
    CaretIndicatorPhase newPhase, const std::optional<QRectF>& rect, const QDateTime& at)
{
    phase = newPhase;
    startedAt = at;
    caret = CaretRects::passesCaretTest(rect) ? rect : std::nullopt;
    return caret;
}
