#pragma once

#include <QList>
#include <QRectF>

class QImage;
class QPainter;

// The desktop panel the program's drawings show, as Linux desktops draw one: a dark bar with the applications
// launcher (a grid of dots) first and the applications after it at one size; a lit icon glows, a running
// application carries a short bar beneath. The onboarding's dock and the connect guide's mock desktop draw it.
namespace DesktopPanelPaint {

struct Measures {
    double iconSize = 54;
    double gap = 8;
    double padding = 10;
    double radius = 6;

    // The measures of a panel whose icons are that large.
    [[nodiscard]] static Measures forIconSize(double iconSize);
    // The bar's size for that many applications, the launcher included.
    [[nodiscard]] QSizeF barSize(int count) const;
    // The box of an application's icon (0: the first after the launcher) in a bar.
    [[nodiscard]] QRectF iconBox(const QRectF& bar, int index) const;
};

struct Icon {
    const QImage* image = nullptr; // none: a faint tile in its place
    double light = 0; // 0 to 2: hovered, then starting
    bool running = false;
};

void paint(QPainter& painter, const QRectF& bar, const Measures& measures, const QList<Icon>& icons);

} // namespace DesktopPanelPaint
