/*
 * Draws a capsule button and turns a left press followed by a release inside it into one call of
 * its action. The pressed flag links the two mouse handlers and also sets the opacity used in
 * painting.
 */
#include "uikit/blocks/BannerPillButton.h"

#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
QFont pillFont()
{
    return KitPaint::systemFont(14, QFont::DemiBold);
}
} // namespace

BannerPillButton::BannerPillButton(const QString& label, QWidget* parent)
    : KitControl(QAccessible::Button, parent)
    , m_label(label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void BannerPillButton::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    update();
}

void BannerPillButton::trigger()
{
    if (m_action)
        m_action();
}

QSize BannerPillButton::sizeHint() const
{
    const QFontMetricsF metrics(pillFont());
    // Rounded up so that a fractional width does not clip the label: an advance of 60.2 gives
    // 96.2, so 97, with about 18 of room at each end.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_label) + 36)), int(std::ceil(metrics.height() + 18)));
}

void BannerPillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the first drawing, so the capsule and its label fade together.
    painter.setOpacity(opacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(rgba8(244, 240, 231));
    painter.drawPath(KitPaint::capsule(QRectF(rect())));
    painter.setPen(rgba8(20, 21, 22));
    painter.setFont(pillFont());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_label);
    paintFocusRing(painter, KitPaint::capsule(QRectF(rect())));
}

void BannerPillButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setPressed(true);
}

void BannerPillButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // Cleared before the bounds check: a release outside restores the look and drops the click.
    setPressed(false);
    if (rect().contains(event->position().toPoint()))
        trigger();
}
