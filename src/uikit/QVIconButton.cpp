/*
 * Draws a square symbol button and runs its tip bubble. Enter and leave events feed m_state, which
 * calls back into refresh(); that method repaints, then shows, places or hides the bubble from the
 * state as it stands. Showing the button, moving it while its tip is up and changing its face go
 * through refresh() too, so the rule for when a tip is up lives in one place.
 */
#include "uikit/QVIconButton.h"

#include "uikit/HoverTipLook.h"
#include "uikit/KitPaint.h"
#include "uikit/TipBubble.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

QVIconButton::QVIconButton(Options options, Scheduler& scheduler, QWidget* parent)
    : KitControl(QAccessible::Button, parent)
    , m_options(std::move(options))
    , m_state(scheduler, m_options.delay, [this] { refresh(); })
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (m_options.forceTip)
        m_state.setForceTip(true);
}

QVIconButton::~QVIconButton()
{
    // The bubble is built on the window, not on the button, so it has to be removed here. If it
    // was destroyed earlier, the QPointer is already null and the delete does nothing.
    delete m_bubble;
}

void QVIconButton::setOnHoverChange(std::function<void(bool)> callback)
{
    m_state.setOnHoverChange(std::move(callback));
}

void QVIconButton::setHeld(bool held)
{
    m_held = held;
    update();
}

bool QVIconButton::tipVisible() const
{
    return m_bubble && m_bubble->isVisible();
}

QSize QVIconButton::sizeHint() const
{
    return QSize(int(m_options.size), int(m_options.size));
}

void QVIconButton::setFace(const QString& symbol, const QString& tip)
{
    if (symbol == m_options.symbol && tip == m_options.tip)
        return;
    m_options.symbol = symbol;
    // A bubble is given its words when it is built, so a new tip drops the old bubble and
    // refresh() builds another if one is still wanted. It is hidden first because deleteLater()
    // waits for the event loop.
    if (tip != m_options.tip && m_bubble) {
        m_bubble->hide();
        m_bubble->deleteLater();
        m_bubble = nullptr;
    }
    const bool renamed = tip != m_options.tip;
    m_options.tip = tip;
    refresh();
    if (renamed)
        announceName();
}

void QVIconButton::refresh()
{
    update();
    const bool wanted = m_state.tipShown() && isVisible() && !m_options.tip.isEmpty();
    if (!wanted) {
        if (m_bubble)
            m_bubble->hide();
        return;
    }
    QWidget* host = window();
    if (!m_bubble)
        m_bubble = new TipBubble(m_options.tip, host);
    // The place is in window coordinates, so moveEvent() has to run this again when the button
    // moves.
    m_bubble->placeOver(QRectF(mapTo(host, QPoint(0, 0)), QSizeF(size())));
    m_bubble->show();
}

void QVIconButton::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_state.highlightShown() || m_held) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverHighlight(theme));
        painter.drawPath(KitPaint::rounded(QRectF(rect()), m_options.cornerRadius));
    }
    KitPaint::symbol(
        painter, m_options.symbol, QRectF(rect()).center(), m_options.symbolPoints, theme.textAt(0.64), 0.6);
    paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), m_options.cornerRadius));
}

void QVIconButton::press()
{
    if (m_action)
        m_action();
}

void QVIconButton::enterEvent(QEnterEvent*)
{
    m_state.hover(true);
}

void QVIconButton::leaveEvent(QEvent*)
{
    m_state.hover(false);
}

void QVIconButton::hideEvent(QHideEvent*)
{
    m_state.leftScreen();
}

void QVIconButton::showEvent(QShowEvent*)
{
    refresh();
}

void QVIconButton::moveEvent(QMoveEvent*)
{
    if (m_bubble && m_bubble->isVisible())
        refresh();
}

void QVIconButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}
