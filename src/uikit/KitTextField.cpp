/*
 * Draws a rounded frame behind a QLineEdit whose own frame and base are turned off, leaving the
 * editing, caret and text to Qt. The look is worked out afresh at each use from the kind, the
 * scheme and the focus. Font, margins and palette are set at construction and again at each show,
 * while the frame is read at each paint, which a focus change requests.
 */
#include "uikit/KitTextField.h"

#include "uikit/KitPaint.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

KitTextField::KitTextField(FieldLook::Kind kind, const QString& placeholder, QWidget* parent)
    : QLineEdit(parent)
    , m_kind(kind)
{
    setFrame(false);
    setPlaceholderText(placeholder);
    // What the empty field asks for names it to a screen reader, unless its owner names it otherwise.
    setAccessibleName(placeholder);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_submit)
            m_submit();
    });
    applyLook();
}

FieldLook KitTextField::look() const
{
    return FieldLook::make(m_kind, QVTheme(QVTheme::schemeOf(this)), hasFocus());
}

void KitTextField::applyLook()
{
    const FieldLook l = look();
    setFont(KitPaint::systemFont(l.fontPoints));
    setTextMargins(int(l.padding.left()), int(l.padding.top()), int(l.padding.right()), int(l.padding.bottom()));
    const QVTheme theme(QVTheme::schemeOf(this));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, theme.text());
    p.setColor(QPalette::PlaceholderText, theme.textAt(0.40));
    setPalette(p);
}

QSize KitTextField::sizeHint() const
{
    const FieldLook l = look();
    const QFontMetricsF metrics(KitPaint::systemFont(l.fontPoints));
    // A font height of 15.2 with 6 of padding above and below makes 27.2, rounded up to 28, plus
    // 2: 30.
    return QSize(240, int(std::ceil(metrics.height() + l.padding.top() + l.padding.bottom())) + 2);
}

void KitTextField::paintEvent(QPaintEvent* event)
{
    {
        // The block ends this painter before QLineEdit::paintEvent opens its own: a widget takes
        // one active painter at a time.
        const FieldLook l = look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke lies half on each side of its path, so a border of 1 moves the box in by 0.5.
        const double inset = l.borderWidth / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        KitPaint::fillAndStroke(painter, KitPaint::rounded(box, l.radius), l.fill, l.border, l.borderWidth);
    }
    QLineEdit::paintEvent(event);
}

void KitTextField::showEvent(QShowEvent* event)
{
    applyLook();
    QLineEdit::showEvent(event);
    if (m_focusWhenShown) {
        QPointer<KitTextField> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->setFocus(Qt::OtherFocusReason);
        });
    }
}

void KitTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void KitTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    update();
}
