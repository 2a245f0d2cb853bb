#include "uikit/QVConfetti.h"

#include "uikit/Celebration.h"
#include "uikit/KitPaint.h"

#include <QPainter>

#include <numbers>

QVConfetti::QVConfetti(QWidget* parent)
    : QVConfetti(Clock::system(), Scheduler::main(), parent)
{
}

QVConfetti::QVConfetti(Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_ticker(clock, scheduler, [this](std::chrono::milliseconds) { update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void QVConfetti::freezeAt(double seconds)
{
    m_frozen = seconds;
    m_ticker.stop();
    update();
}

void QVConfetti::showEvent(QShowEvent*)
{
    if (!m_frozen)
        m_ticker.start();
}

void QVConfetti::hideEvent(QHideEvent*)
{
    m_ticker.stop();
}

void QVConfetti::paintEvent(QPaintEvent*)
{
    const double t = m_frozen.value_or(m_ticker.elapsed().count() / 1000.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(0.9);
    const auto& colors = Celebration::confettiColors();
    for (int i = 0; i < Celebration::confettiCount; ++i) {
        const auto piece = Celebration::confettiPiece(i, t, width(), height());
        painter.save();
        painter.translate(piece.position);
        painter.rotate(piece.rotation * 180 / std::numbers::pi);
        painter.setBrush(colors[piece.colorIndex]);
        painter.drawPath(KitPaint::rounded(QRectF(-piece.size / 2, -0.75 * piece.size, piece.size, 1.5 * piece.size), 1.5));
        painter.restore();
    }
}
