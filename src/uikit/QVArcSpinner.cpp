/*
 * Turns an open arc by 30 degrees every 60 ms, a full turn in 12 steps or 0.72 s; the timer runs
 * from construction and paintEvent draws whatever m_angle holds.
 */
#include "uikit/QVArcSpinner.h"

#include "uikit/QVTheme.h"

#include <QPainter>

QVArcSpinner::QVArcSpinner(int side, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
    m_timer.setInterval(60);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    m_timer.start();
}

void QVArcSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    painter.setPen(QPen(theme.textAt(0.64), 2, Qt::SolidLine, Qt::RoundCap));
    const double inset = (width() - 12) / 2.0;
    // QPainter counts sixteenths of a degree counter-clockwise, so the negated start angle turns
    // the arc clockwise.
    painter.drawArc(QRectF(inset, inset, 12, 12), -m_angle * 16, 270 * 16);
}
