/*
 * Paints a label in the look worked out from the options, the theme and the pressed and enabled
 * states, and runs an action. sizeHint and paintEvent both take font and look from look(), so they
 * stay in step. A mouse release inside and press() both end in trigger(), which alone checks the
 * enabled state and calls m_action.
 */
#include "uikit/QVButton.h"

#include "uikit/KitPaint.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

QVButton::QVButton(const QString& label, Options options, QWidget* parent)
    : KitControl(QAccessible::Button, parent)
    , m_label(label)
    , m_options(options)
{
    setSizePolicy(options.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void QVButton::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    // The width depends on the label, so layouts have to ask for the size hint again.
    updateGeometry();
    update();
    announceName();
}

void QVButton::setPressed(bool pressed)
{
    m_pressed = pressed;
    update();
}

ButtonLook QVButton::look() const
{
    return ButtonLook::make(m_options.style, QVTheme(QVTheme::schemeOf(this)), m_options.compact, m_options.danger,
        { m_pressed, isEnabled() });
}

void QVButton::trigger()
{
    if (isEnabled() && m_action)
        m_action();
}

QSize QVButton::sizeHint() const
{
    const ButtonLook l = look();
    const QFontMetricsF metrics(KitPaint::systemFont(l.fontPoints, l.weight));
    const double w = metrics.horizontalAdvance(m_label) + l.padding.left() + l.padding.right();
    const double h = metrics.height() + l.padding.top() + l.padding.bottom();
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void QVButton::paintEvent(QPaintEvent*)
{
    const ButtonLook l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(l.opacity);
    // The half-pixel inset keeps a stroke up to 1 wide, centred on the edge, within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.translate(box.center());
    painter.scale(l.scale, l.scale);
    painter.translate(-box.center());
    // A negative radius stands for a capsule.
    const QPainterPath shape = l.radius < 0 ? KitPaint::capsule(box) : KitPaint::rounded(box, l.radius);
    KitPaint::fillAndStroke(painter, shape, l.fill, l.stroke, l.strokeWidth);
    painter.setFont(KitPaint::systemFont(l.fontPoints, l.weight));
    painter.setPen(l.label);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_label);
    paintFocusRing(painter, shape);
}

void QVButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setPressed(true);
}

void QVButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The pressed look is cleared even when the release falls outside. The action comes last, so
    // this handler does nothing more to the button after it.
    const bool inside = rect().contains(event->position().toPoint());
    setPressed(false);
    if (inside)
        trigger();
}

void QVButton::changeEvent(QEvent* event)
{
    // look() depends on the enabled state, so a change of it needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
