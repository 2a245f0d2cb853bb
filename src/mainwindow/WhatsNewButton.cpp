/*
 * Draws the newspaper button with its optional dot, and runs the action on a press or a left click
 * released inside. The tooltip doubles as the accessible name through ownText(), so both change
 * together with the language. The dot's place is derived from the symbol's box, which is centred
 * in the button.
 */
#include "mainwindow/WhatsNewButton.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "uikit/MainSymbols.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QMouseEvent>
#include <QPainter>

WhatsNewButton::WhatsNewButton(QWidget* parent)
    : KitControl(QAccessible::Button, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The tooltip must be set before announceName(), since ownText() reads it back.
    const auto tip = [this] {
        setToolTip(translate(QStringLiteral("Novità e aggiornamenti"), QStringLiteral("What's new and updates")));
        announceName();
    };
    tip();
    connect(&L10nState::shared(), &L10nState::langChanged, this, tip);
}

void WhatsNewButton::setUnseen(bool unseen)
{
    m_unseen = unseen;
    update();
}

QRectF WhatsNewButton::symbolBox() const
{
    // In the 26-point button the box starts at (26 - 15) / 2 = 5.5 and ends at 20.5.
    const double side = symbolPoints;
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

QRectF WhatsNewButton::dotBox() const
{
    const QRectF symbol = symbolBox();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // With the symbol at 5.5 to 20.5, the dot starts at 20.5 + 4 - 7 = 17.5 and ends at 24.5;
    // mirrored, it spans 1.5 to 8.5. Its top is at 2.5, so it stays inside the button.
    const double left = rtl ? symbol.left() - 4 : symbol.right() + 4 - dotDiameter;
    return QRectF(left, symbol.top() - 3, dotDiameter, dotDiameter);
}

void WhatsNewButton::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    MainSymbols::draw(
        painter, QStringLiteral("newspaper"), symbolBox().center(), symbolPoints, theme.textAt(0.64), 0.5);
    if (m_unseen) {
        const QRectF dot = dotBox();
        // The outline in the window's own colour cuts the dot clear of the symbol it overlaps.
        painter.setPen(QPen(theme.windowBackground(), 1.5));
        painter.setBrush(theme.accent());
        painter.drawEllipse(dot);
    }
    paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), 7));
}

void WhatsNewButton::press()
{
    if (m_action)
        m_action();
}

void WhatsNewButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Plain button: a release inside after a press inside is a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}
