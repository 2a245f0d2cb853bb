#include "uikit/QVCheckBurst.h"

#include "uikit/Celebration.h"

#include <QPainter>
#include <QPainterPath>

QVCheckBurst::QVCheckBurst(QColor green, QWidget* parent)
    : QVCheckBurst(green, Clock::system(), Scheduler::main(), parent)
{
}

QVCheckBurst::QVCheckBurst(QColor green, Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_green(green)
    , m_ticker(clock, scheduler, [this](std::chrono::milliseconds) { update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void QVCheckBurst::freezeAt(double seconds)
{
    m_frozen = seconds;
    m_ticker.stop();
    update();
}

void QVCheckBurst::showEvent(QShowEvent*)
{
    if (!m_frozen)
        m_ticker.start();
}

void QVCheckBurst::hideEvent(QHideEvent*)
{
    m_ticker.stop();
}

void QVCheckBurst::paintEvent(QPaintEvent*)
{
    const double t = m_frozen.value_or(m_ticker.elapsed().count() / 1000.0);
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
    if (tick.size() >= 2) {
        painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(tick.constData(), int(tick.size()));
    }
}
