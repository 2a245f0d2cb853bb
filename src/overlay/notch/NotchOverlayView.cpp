/*
 * Paints the black wings and what they hold from public fields that the controller sets.
 * paintEvent() takes the first state that applies: hover shows bare wings, then come greeting,
 * check or cross, waveform, and last the alert dot. Between startRedraw() and stopRedraw() a
 * display ticker asks for repaints, and each paint also moves the smoothed level one step. Shapes
 * come from NotchWingsLook with y upward, so the painter is flipped once and text and logo are
 * turned back.
 */
#include "overlay/notch/NotchOverlayView.h"

#include "core/SettingsKeys.h"

#include "overlay/AnimationCurves.h"
#include "overlay/ListeningLevel.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/notch/NotchWingsLook.h"
#include "platform/UserDefaults.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
const QColor kCheckColor = QColor::fromRgbF(0.16f, 0.72f, 0.35f);

QPen markPen(const QColor& color)
{
    QPen pen(color, 2.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The painter applies the last call first: with centre (10, 10) and scale 2, the point (12, 10)
// goes to (2, 0), (4, 0) and then (14, 10), while the centre stays put.
void scaleAbout(QPainter& painter, QPointF centre, double scale)
{
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

void strokeThrough(QPainter& painter, const std::vector<QPointF>& points)
{
    if (points.size() < 2)
        return;
    QPainterPath path(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    painter.drawPath(path);
}

// A rectangle of the y-up space in the widget's y-down coordinates.
QRectF downward(const QRectF& up, double height)
{
    // In a widget 40 high, a rectangle with y 0 and height 32 gets y 40 - 0 - 32 = 8, its top
    // edge.
    return QRectF(up.x(), height - up.y() - up.height(), up.width(), up.height());
}
} // namespace

// A null level is replaced by NullListeningLevel, so painting can read m_level without a check.
// The clock is kept by reference and has to outlive the view.
NotchOverlayView::NotchOverlayView(QWidget* parent, const UserDefaults& defaults,
    std::shared_ptr<const ListeningLevel> level, Clock& clock, Scheduler& scheduler)
    : QWidget(parent)
    , t0(clock.now())
    , logo(OverlayHelpers::overlayLogoImage())
    , m_defaults(defaults)
    , m_level(level ? std::move(level) : std::make_shared<NullListeningLevel>())
    , m_clock(clock)
    , m_redraw(clock, scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void NotchOverlayView::startRedraw()
{
    t0 = m_clock.now();
    lvl = 0;
    m_redraw.start([this](double) { update(); });
    // Paints the reset state now instead of waiting for the first tick.
    update();
}

void NotchOverlayView::stopRedraw()
{
    m_redraw.stop();
}

std::optional<double> NotchOverlayView::logoAspect() const
{
    // Also keeps the division below away from a zero height.
    if (logo.isNull() || logo.height() <= 0)
        return std::nullopt;
    return double(logo.width()) / double(logo.height());
}

void NotchOverlayView::drawCheckMark(QPainter& painter, const QRectF& rect, double progress, double scale)
{
    const auto points = NotchWingsLook::mapped(NotchWingsLook::checkMarkPoints(progress), rect);
    // A mark at the start of its progress may have no line to draw yet.
    if (points.size() < 2)
        return;
    painter.save();
    scaleAbout(painter, rect.center(), scale);
    painter.setPen(markPen(kCheckColor));
    painter.setBrush(Qt::NoBrush);
    strokeThrough(painter, points);
    painter.restore();
}

void NotchOverlayView::drawErrorCross(QPainter& painter, const QRectF& rect, double progress, double scale)
{
    const double side = std::min(rect.width(), rect.height());
    // The largest centred square keeps the cross from stretching: a 48x32 slot gives a 32x32
    // square, 8 in from either side.
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    scaleAbout(painter, square.center(), scale);
    painter.setPen(markPen(OverlayHelpers::errorMarkColor()));
    painter.setBrush(Qt::NoBrush);
    for (const auto& stroke : NotchWingsLook::errorCrossStrokes(progress))
        strokeThrough(painter, NotchWingsLook::mapped(stroke, square));
    painter.restore();
}

void NotchOverlayView::drawWaveBars(QPainter& painter, const QColor& ink, const QRectF& rect, double opacity) const
{
    // Seconds since startRedraw() set t0. The writing pulse depends on this time alone, the
    // listening wave on the smoothed level too.
    const double t = double(t0.msecsTo(m_clock.now())) / 1000.0;
    std::vector<double> heights;
    if (phase == NotchPhase::writing) {
        const auto h = writingBarHeights(t, rect.height());
        heights.assign(h.begin(), h.end());
    } else {
        const auto h = waveBarHeights(lvl, t, rect.height());
        heights.assign(h.begin(), h.end());
    }
    QColor fill = ink;
    // Scales the ink's own alpha, so ink at 0.8 with opacity 0.5 is filled at 0.4.
    fill.setAlphaF(float(fill.alphaF() * opacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    for (const QRectF& bar : NotchWingsLook::waveBars(rect, heights))
        painter.drawRoundedRect(bar, 1, 1);
}

void NotchOverlayView::drawLogo(QPainter& painter, const QColor& ink, const QRectF& rect, double opacity) const
{
    if (logo.isNull())
        return;
    // Tinted: the ink where the logo is opaque.
    const QImage tinted = OverlayHelpers::tintedLogo(logo, rect.size(), ink, devicePixelRatioF());
    painter.save();
    // Under the flipped transform the image would be drawn upside down, so the transform is
    // dropped and downward() converts the rectangle instead.
    painter.resetTransform();
    painter.setOpacity(opacity);
    painter.drawImage(downward(rect, height()), tinted);
    painter.restore();
}

void NotchOverlayView::paintEvent(QPaintEvent*)
{
    const QRectF b = wingsFrame;
    if (b.isEmpty())
        return;
    QPainter painter(this);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // The wings' rules are written with y upward.
    painter.translate(0, height());
    painter.scale(1, -1);

    const QPainterPath shape = NotchWingsLook::shape(b, notchWidth, hovering);
    if (NotchWingsLook::earRadius(b, notchWidth, hovering) > 0) {
        // A soft shadow around the ears (black at 42 %, about 6 pt of blur): widening faint outlines.
        painter.setBrush(Qt::NoBrush);
        // Pens run from 12 wide down to 2, each with alpha int(10.71) = 10. All six overlap close
        // to the edge and just the widest reaches 6 out, so the shadow fades outward. The black
        // fill below then covers the inner half.
        for (int i = 6; i >= 1; --i) {
            painter.setPen(QPen(QColor(0, 0, 0, int(0.42 * 255 / 10)), 2.0 * i));
            painter.drawPath(shape);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(shape);

    // Comes before the hover return, so the level keeps following the voice while nothing is drawn
    // from it.
    lvl = NotchWingsLook::smoothLevel(lvl, double(m_level->level()));
    if (hovering)
        return;
    // Read at each paint, so a changed bar colour shows at the next one.
    const QColor ink = OverlayHelpers::contrastInkColor(readSetting(m_defaults, SettingsKeys::restingBarColor));
    const auto l = NotchWingsLook::layout(b, notchWidth, notchHeight, extraLeft, extraRight, logoAspect());

    if (greeting) {
        const QSizeF textSize = greeting->size();
        const auto place = NotchWingsLook::textPlacement(b, notchHeight, textSize, &bezierEaseOvershoot);
        painter.save();
        // Keeps the text inside the wings while they are still smaller than it is.
        painter.setClipRect(b);
        painter.setOpacity(place.opacity);
        const QRectF up(place.origin, textSize);
        scaleAbout(painter, up.center(), place.scale);
        // Text upright: flip back around its own rectangle.
        painter.translate(0, up.y() * 2 + up.height());
        // Together with the translation this maps y to 2 * up.y() + height - y: for y 10 and
        // height 20, 10 becomes 30 and 30 becomes 10, so the text turns over in place.
        painter.scale(1, -1);
        painter.setFont(greeting->font);
        painter.setPen(greeting->color);
        painter.drawText(up, Qt::AlignLeft | Qt::AlignTop, greeting->text);
        painter.restore();
        // Drawn after restore(), so the wave and logo are free of the text's clip, scale and
        // opacity.
        if (waveInCard) {
            if (l.rightSlot)
                drawWaveBars(painter, ink, *l.rightSlot, 1);
            if (l.logo)
                drawLogo(painter, ink, *l.logo, 1);
        }
        return;
    }
    // With both set, the check wins over the cross.
    if (checkProgress || errorProgress) {
        if (l.logo)
            drawLogo(painter, ink, *l.logo, 1);
        if (l.rightSlot) {
            if (checkProgress)
                drawCheckMark(painter, *l.rightSlot, *checkProgress, checkScale);
            else
                drawErrorCross(painter, *l.rightSlot, *errorProgress, errorScale);
        }
        return;
    }
    if (!agentAlert) {
        // l.open serves as the opacity, so wave and logo fade with the wings.
        if (l.open > 0) {
            if (l.rightSlot)
                drawWaveBars(painter, ink, *l.rightSlot, l.open);
            if (l.logo)
                drawLogo(painter, ink, *l.logo, l.open);
        }
        return;
    }
    if (l.open > 0 && l.logo)
        drawLogo(painter, ink, *l.logo, l.open);
    // The pulse comes from alertTime through the dot's opacity, which replaces the alpha of the
    // alert's colour.
    if (const auto dot = NotchWingsLook::alertDot(b, l, alertTime, alertReduceMotion); dot && l.open > 0) {
        QColor color = notchAlertColor(*agentAlert);
        color.setAlphaF(float(dot->opacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(dot->centre, dot->diameter / 2, dot->diameter / 2);
    }
}
