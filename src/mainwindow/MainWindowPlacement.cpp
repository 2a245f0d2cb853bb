/*
 * Works out where the window goes and whether a double click near its top zooms it. The functions
 * keep no state: pointer, screens, frame and buttons all come from the caller.
 */
#include "mainwindow/MainWindowPlacement.h"

#include <algorithm>

namespace MainWindowPlacement {

bool pointInRect(QPointF point, const QRectF& rect)
{
    // With screens spanning 0 to 1920 and 1920 to 3840, x = 1920 belongs to the second alone.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

std::optional<QRectF> placeOnMouseScreen(
    QPointF pointer, const QList<Screen>& screens, int mainScreen, const QRectF& window, bool fullScreen)
{
    if (fullScreen)
        return std::nullopt;
    const Screen* target = nullptr;
    for (const Screen& screen : screens) {
        if (pointInRect(pointer, screen.frame)) {
            target = &screen;
            break;
        }
    }
    if (!target && mainScreen >= 0 && mainScreen < screens.size())
        target = &screens[mainScreen];
    if (!target)
        return std::nullopt;
    if (pointInRect(window.center(), target->frame))
        return std::nullopt;
    const QRectF& visible = target->visible;
    const double width = std::min(visible.width(), window.width());
    const double height = std::min(visible.height(), window.height());
    // A 1120 by 760 window on a visible area at (0, 40), 1920 by 1040, lands at (400, 180).
    return QRectF(visible.center().x() - width / 2, visible.center().y() - height / 2, width, height);
}

bool isInTitlebarStrip(QPointF point, const QList<QRectF>& buttons)
{
    for (const QRectF& button : buttons) {
        if (pointInRect(point, button.adjusted(-buttonMargin, -buttonMargin, buttonMargin, buttonMargin)))
            return false;
    }
    // Flipped from the first writing (y upwards, y >= the button's minimum y): here y <= its bottom edge.
    const double threshold = buttons.isEmpty() ? titlebarStrip : buttons.first().bottom();
    // With a first button ending at y = 24, a point at 24 counts and one at 25 does not.
    return point.y() <= threshold;
}

bool zooms(bool leftButton, int clickCount, bool inStrip)
{
    return leftButton && clickCount == 2 && inStrip;
}

} // namespace MainWindowPlacement
