/*
 * Sets up a fixed-size tool button for a menu and paints it itself, leaving the style's own
 * drawing out. Placed in the window corner, it filters its parent's events and takes its place
 * again after those that can change the corner or the stacking; in a layout it never moves itself.
 * Key and focus events pass through KitFocus before they reach the base class.
 */
#include "uikit/WindowMenuButton.h"

#include "core/Localization.h"
#include "uikit/KitFocus.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace {
constexpr int kSide = 28;
constexpr int kMargin = 8;
} // namespace

WindowMenuButton::WindowMenuButton(QWidget* parent, Placement placement)
    : QToolButton(parent)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("windowMenu"));
    setFixedSize(kSide, kSide);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolTip(translate(QStringLiteral("Menu"), QStringLiteral("Menu")));
    setAccessibleName(toolTip());
    // No layout holds the button here: it lies over the parent's content, and a parent that is
    // already visible would not show a new child without show().
    if (placement == Placement::windowCorner && parent) {
        parent->installEventFilter(this);
        keepCorner();
        show();
    }
}

bool WindowMenuButton::eventFilter(QObject* watched, QEvent* event)
{
    // ChildAdded matters for the stacking: a child made later lies above its older siblings and
    // could cover the button until keepCorner() raises it.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show
            || event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest))
        keepCorner();
    return QToolButton::eventFilter(watched, event);
}

void WindowMenuButton::keepCorner()
{
    if (auto* window = parentWidget()) {
        // In a window 800 wide, x is 800 - 28 - 8 = 764, so the button ends 8 short of the right
        // edge.
        move(window->width() - kSide - kMargin, kMargin);
        raise();
    }
}

void WindowMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.textAt(isDown() ? 0.16 : 0.08));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    QPen pen(theme.textAt(0.72), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // At 28 by 28 the lines run from x 7 to 21, at heights 9, 14 and 19.
    const double left = width() / 2.0 - 7, right = width() / 2.0 + 7, middle = height() / 2.0;
    for (const double y : { middle - 5, middle, middle + 5 })
        painter.drawLine(QPointF(left, y), QPointF(right, y));
    if (KitFocus::ringShown(this))
        KitFocus::paintRing(painter, KitPaint::rounded(QRectF(rect()), 6), theme);
}

void WindowMenuButton::keyPressEvent(QKeyEvent* event)
{
    // showMenu() returns only when the menu has closed. A key held down must not open it again, so
    // repeats go to the base class.
    if (KitFocus::isActivation(event) && !event->isAutoRepeat()) {
        showMenu();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void WindowMenuButton::focusInEvent(QFocusEvent* event)
{
    KitFocus::noteFocusReason(this, event->reason());
    QToolButton::focusInEvent(event);
}
