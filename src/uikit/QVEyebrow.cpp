/*
 * Draws a dot with a translucent halo and the upper-cased text after it; sizeHint and paintEvent
 * share the font, the text and textLeft, so the hinted width fits what is drawn.
 */
#include "uikit/QVEyebrow.h"

#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QColor eyebrowHaloColor(const QVTheme& theme)
{
    return rgba8(127, 168, 204, theme.isDark() ? 0.20 : 0.16);
}

QVEyebrow::QVEyebrow(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Hides QWidget::font(), so a font set on the widget does not change the label.
QFont QVEyebrow::font() const
{
    QFont f = KitPaint::monospacedFont(11, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

QSize QVEyebrow::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double w = textLeft + metrics.horizontalAdvance(shownText());
    return QSize(int(std::ceil(w)), int(std::ceil(std::max(metrics.height(), dotSize + 4))));
}

void QVEyebrow::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The dot's centre lies at x = 5, and the text starts at 2 + 6 + 8 = 16.
    const QPointF dot(2 + dotSize / 2, height() / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.accent());
    painter.drawEllipse(dot, dotSize / 2, dotSize / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(eyebrowHaloColor(theme), haloWidth));
    // The 4 wide pen runs along the dot's edge at radius 3, so the halo covers radii 1 to 5 and
    // reaches exactly to x = 0.
    painter.drawEllipse(dot, dotSize / 2, dotSize / 2);
    painter.setFont(font());
    painter.setPen(theme.accent());
    const double x = textLeft;
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
