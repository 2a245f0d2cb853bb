/*
 * Paints all the confetti pieces for the time that seconds() gives; each is computed from its
 * index, the time and the widget's size, so nothing is stored between frames.
 */
#include "uikit/QVConfetti.h"

#include "uikit/Celebration.h"
#include "uikit/KitPaint.h"

#include <QPainter>

#include <numbers>

QVConfetti::QVConfetti(Clock& clock, Scheduler& scheduler, QWidget* parent)
    : CelebrationCanvas(clock, scheduler, parent)
{
}

void QVConfetti::paintEvent(QPaintEvent*)
{
    const double t = seconds();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(0.9);
    const auto& colors = Celebration::confettiColors();
    for (int i = 0; i < Celebration::confettiCount; ++i) {
        const auto piece = Celebration::confettiPiece(i, t, width(), height());
        // Saved and restored around each piece, or its shift and turn would carry over to the
        // next.
        painter.save();
        painter.translate(piece.position);
        painter.rotate(piece.rotation * 180 / std::numbers::pi);
        painter.setBrush(colors[piece.colorIndex]);
        // Centred on the origin so that the piece turns about its middle; a size of 8 gives a
        // strip 8 by 12.
        painter.drawPath(
            KitPaint::rounded(QRectF(-piece.size / 2, -0.75 * piece.size, piece.size, 1.5 * piece.size), 1.5));
        painter.restore();
    }
}
