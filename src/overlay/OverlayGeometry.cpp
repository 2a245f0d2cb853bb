/*
 * Computes where the bar, its panel, the pill and the card sit on a screen, from values passed in
 * and without stored state. An edge name is normalized first, then picks the anchor; the resting
 * panel is the morphed bar size laid around that anchor. Space is y-up while the rectangles are
 * QRectF, so top() is the lower side on screen and bottom() the upper one throughout.
 */
#include "overlay/OverlayGeometry.h"

#include "core/Settings.h"
#include "overlay/ScreenHelpers.h"

#include <algorithm>
#include <cmath>

namespace OverlayGeometry {

BarMetrics BarMetrics::current(const UserDefaults& defaults)
{
    // Filled by position, so the order must stay scale, length, thickness.
    return { overlayScale(defaults), restingBarLength(defaults), restingBarThickness(defaults) };
}

QString normalizedEdge(const QString& edge)
{
    // The match is exact and case-sensitive: "Left" gives "bottom".
    for (const char* known : { "top", "left", "right" }) {
        if (edge == QLatin1String(known))
            return edge;
    }
    return QStringLiteral("bottom");
}

bool isSideEdge(const QString& edge)
{
    return edge == QLatin1String("left") || edge == QLatin1String("right");
}

namespace {
// Where the bottom of a bar-home shape sits: 40 pt below the visible frame's bottom (over a dock),
// never closer than 12 pt to the screen's bottom.
double bottomBase(const QVScreenBox& screen)
{
    // 110 - 150 is the 40 pt drop. With the screen's bottom at 0, a visible frame starting at 80
    // gives 40, and one starting at 0 gives 12 instead of -40.
    return std::max(screen.frame.top() + 12, screen.visibleFrame.top() + 110 - 150);
}
} // namespace

QPointF restingAnchorPoint(const QString& edge, const QVScreenBox& screen, double h, double scale)
{
    // The centre lies half the scaled height in from the edge, so a shape of that depth keeps a 12
    // pt gap to the visible frame at the top, left and right.
    const double k = h * scale;
    const QRectF& v = screen.visibleFrame;
    const QString e = normalizedEdge(edge);
    if (e == QLatin1String("right"))
        return { v.right() - 12 - k / 2, v.center().y() };
    if (e == QLatin1String("left"))
        return { v.left() + 12 + k / 2, v.center().y() };
    if (e == QLatin1String("top"))
        return { v.center().x(), v.bottom() - 12 - k / 2 };
    return { v.center().x(), k / 2 + bottomBase(screen) };
}

QSizeF morphSize(const QString& edge, double t, double w, double h, const BarMetrics& m)
{
    // The resting length scales but the thickness does not, so a small scale could make the bar
    // stubby; the floor keeps it four times as long as thick. Length 44 and thickness 8 at scale
    // 0.5 give 32, not 22.
    const double length = std::max(m.scale * m.length, 4 * m.thickness);
    const double thickness = m.thickness;
    // Linear from the resting bar at t = 0 to the scaled target at t = 1, with length and
    // thickness swapping axes on the sides. t is not clamped, so a value above 1 overshoots the
    // target.
    if (isSideEdge(edge))
        return { thickness + t * (m.scale * w - thickness), length + t * (m.scale * h - length) };
    return { length + t * (m.scale * w - length), thickness + t * (m.scale * h - thickness) };
}

QRectF restingPanelFrame(
    const QString& edge, const QVScreenBox& screen, double eased, QSizeF target, const BarMetrics& m)
{
    const QString e = normalizedEdge(edge);
    // The anchor depends on the target and not on eased, so the bar grows about a fixed centre.
    // For a 28 high target at scale 1 and a base of 12 the centre is at 26: an 8 thick bar gets a
    // panel from 18 to 34, the full target one from 8 to 44.
    const QPointF centre = restingAnchorPoint(e, screen, target.height(), m.scale);
    const QSizeF bar = morphSize(e, eased, target.width(), target.height(), m);
    const QSizeF panel(bar.width() + 8, bar.height() + 8);
    double x = centre.x() - panel.width() / 2;
    // On the sides the panel touches the edge of the whole screen, not of the visible frame, and
    // the anchor supplies just the vertical centre.
    if (e == QLatin1String("right"))
        x = screen.frame.right() - panel.width();
    else if (e == QLatin1String("left"))
        x = screen.frame.left();
    return { x, centre.y() - panel.height() / 2, panel.width(), panel.height() };
}

QSizeF pillPanelSize(const QString& edge, double scale)
{
    const QSizeF size(70 * scale, 28 * scale);
    return isSideEdge(edge) ? size.transposed() : size;
}

QRectF pillPanelFrame(const QString& edge, const QVScreenBox& screen, double scale)
{
    const QString e = normalizedEdge(edge);
    const QSizeF size = pillPanelSize(e, scale);
    const QRectF& v = screen.visibleFrame;
    const double w = size.width();
    const double h = size.height();
    if (e == QLatin1String("right"))
        return { v.right() - w - 12, v.center().y() - h / 2, w, h };
    if (e == QLatin1String("left"))
        return { v.left() + 12, v.center().y() - h / 2, w, h };
    if (e == QLatin1String("top"))
        return { v.center().x() - w / 2, v.bottom() - h - 12, w, h };
    // Uses the same base as restingAnchorPoint, so a target 28 high and the pill share their
    // centre.
    return { v.center().x() - w / 2, bottomBase(screen), w, h };
}

QRectF restingBarRect(const QString& edge, const QRectF& f, const BarMetrics& m)
{
    const QString e = normalizedEdge(edge);
    // Must match the resting length in morphSize, or this rectangle no longer fits the bar at t =
    // 0. The default metrics give 44 × 8, so 52 × 16 with the room.
    const double length = std::max(m.scale * m.length, 4 * m.thickness);
    const double w = isSideEdge(e) ? m.thickness : length;
    const double h = isSideEdge(e) ? length : m.thickness;
    double x = f.center().x() - (w + 8) / 2;
    if (e == QLatin1String("right"))
        x = f.right() - (w + 8);
    else if (e == QLatin1String("left"))
        x = f.left();
    return { x, f.center().y() - (h + 8) / 2, w + 8, h + 8 };
}

std::optional<qsizetype> screenIndexAt(const QList<QVScreenBox>& screens, QPointF point)
{
    if (screens.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (rectContainsPoint(screens[i].frame, point))
            return i;
    }
    // A point outside all the frames, such as in a gap between screens, falls back to the first
    // screen.
    return 0;
}

const QStringList& dropEdges()
{
    static const QStringList edges { QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("bottom") };
    return edges;
}

QString nearestEdge(const QList<QVScreenBox>& screens, QPointF p)
{
    const std::optional<qsizetype> index = screenIndexAt(screens, p);
    if (!index)
        return QStringLiteral("bottom");
    const QRectF& f = screens[*index].frame;
    const double right = f.right() - p.x();
    const double left = p.x() - f.left();
    const double bottom = p.y() - f.top();
    // m is one of the three distances unchanged, so comparing with == below is exact.
    const double m = std::min({ bottom, right, left });
    if (right == m)
        return QStringLiteral("right");
    if (left == m)
        return QStringLiteral("left");
    return QStringLiteral("bottom");
}

QRectF barHomeCardFrame(const std::optional<QRectF>& barPanel, const QRectF& v, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    if (!barPanel || barPanel->width() <= 0)
        return { v.center().x() - w / 2, v.top() + 24, w, h };
    const QRectF& p = *barPanel;
    // y-up: top() is the minimum y, bottom() the maximum.
    const double y = std::abs(p.top() - v.top()) <= std::abs(v.bottom() - p.bottom())
        ? std::max(p.top(), v.top() + 12)
        : std::min(p.bottom() - h, v.bottom() - h - 12);
    // The right limit is applied last and wins when the card is too wide for both margins. In a
    // visible frame from 0 to 1000, a 300 wide card for a bar centred at 990 moves from 840 to
    // 688.
    const double x = std::min(std::max(v.left() + 12, p.center().x() - w / 2), v.right() - w - 12);
    return { x, y, w, h };
}

QRectF cardStub(const QRectF& r)
{
    return { r.center().x() - 20, r.top(), 40, 6 };
}

} // namespace OverlayGeometry
