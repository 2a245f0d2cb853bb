/*
 * Draws a tip's label in a child widget that is larger than the tip by the room its shadow needs.
 * placeOver() sets the geometry and the tip's rectangle inside it, which paintEvent() then draws,
 * so it has to run before the first paint.
 */
#include "uikit/TipBubble.h"

#include "uikit/HoverTipLook.h"
#include "uikit/KitPaint.h"

#include <QPainter>

namespace {
constexpr double shadowRoom = 8;
}

TipBubble::TipBubble(const QString& text, QWidget* window)
    : QWidget(window)
    , m_text(text)
{
    // The pointer's events go to what lies beneath, so the bubble never takes them from its
    // button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TipBubble::placeOver(const QRectF& button)
{
    const HoverTipLook look = HoverTipLook::make(QVTheme(QVTheme::schemeOf(this)), m_text, button.size());
    const QRectF tip = look.tipRect.translated(button.topLeft());
    setGeometry(tip.adjusted(-shadowRoom, -shadowRoom, shadowRoom, shadowRoom).toAlignedRect());
    // Needs the new pos(), so it follows setGeometry(). The aligned rectangle rounds outwards, and
    // this keeps the fraction: a tip at x 100.4 puts the bubble at 92 and m_tip at 8.4.
    m_tip = tip.translated(-pos());
    raise();
    update();
}

void TipBubble::paintEvent(QPaintEvent*)
{
    // Only the colours and the font are used from this look, so the button's size is left empty.
    const HoverTipLook look = HoverTipLook::make(QVTheme(QVTheme::schemeOf(this)), m_text, QSizeF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = KitPaint::rounded(m_tip, HoverTipLook::tipRadius);
    KitPaint::shadow(painter, shape, QColor(0, 0, 0, 46), 3, QPointF(0, 2));
    KitPaint::fillAndStroke(painter, shape, look.tipFill, Qt::transparent, 0);
    painter.setFont(look.font);
    painter.setPen(look.tipText);
    painter.drawText(m_tip, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
