/*
 * Paints one frame from the time that seconds() gives, keeping no animation state of its own.
 * Celebration supplies the shapes and opacities; the rays go down first, then the disc, and the
 * white tick on top.
 */
#include "uikit/QVCheckBurst.h"

#include "uikit/Celebration.h"

#include <QPainter>
#include <QPainterPath>

QVCheckBurst::QVCheckBurst(QColor green, Clock& clock, Scheduler& scheduler, QWidget* parent)
    : CelebrationCanvas(clock, scheduler, parent)
    , m_green(green)
{
}

void QVCheckBurst::paintEvent(QPaintEvent*)
{
    const double t = seconds();
    const QPointF c = QRectF(rect()).center();
    const auto frame = Celebration::burst(t, c);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ray = m_green;
    ray.setAlphaF(float(frame.rayOpacity));
    painter.setPen(QPen(ray, 3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.drawLines(frame.rays);
    QColor disc = m_green;
    disc.setAlphaF(float(frame.discOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(c, frame.discRadius, frame.discRadius);
    const auto tick = Celebration::tick(c, frame.tickFraction);
    // A line needs two points, so below that the tick is left out of the frame.
    if (tick.size() >= 2) {
        painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(tick.constData(), int(tick.size()));
    }
}
