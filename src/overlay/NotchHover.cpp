/*
 * Decides from a single pointer position how the wings react, keeping no state of its own.
 * startsPoll tells whether ticks are worth starting; tick then weighs hover wings first, other
 * open wings next and closed wings last, and keepPolling tells whether another tick is needed.
 */
#include "overlay/NotchHover.h"

namespace NotchHover {

namespace {
bool near(const QRectF& rect, QPointF pointer, double margin)
{
    return rect.adjusted(-margin, -margin, margin, margin).contains(pointer);
}
} // namespace

bool startsPoll(const Wings& wings, QPointF pointer)
{
    const QRectF reference = wings.open && wings.expandedFrame ? *wings.expandedFrame : wings.notch;
    return near(reference, pointer, pollZone);
}

Step tick(const Wings& wings, QPointF pointer, bool allowed)
{
    Step step;
    if (wings.hovering) {
        const QRectF rect = wings.expandedFrame.value_or(wings.compactPanel);
        if (near(rect, pointer, boostZone)) {
            step.boost = true;
            step.keepPolling = true;
        } else {
            // Beyond 26 pt keepPolling stays false, so the poll ends together with the hover
            // wings.
            step.boost = false;
            step.endHoverExpand = true;
        }
        return step;
    }
    if (wings.open) {
        const QRectF rect = wings.expandedFrame.value_or(wings.notch);
        step.boost = near(rect, pointer, boostZone);
        step.keepPolling = near(rect, pointer, pollZone);
        return step;
    }
    if (allowed && near(wings.notch, pointer, expandZone)) {
        step.expand = true;
        step.keepPolling = true;
        return step;
    }
    step.keepPolling = near(wings.notch, pointer, pollZone);
    return step;
}

} // namespace NotchHover
