/*
 * Computes a hover tip's colours, font and rectangle, sized to the text and centred above the
 * content.
 */
#include "uikit/HoverTipLook.h"

#include "uikit/KitPaint.h"

#include <QFontMetricsF>

#include <cmath>

QColor hoverHighlight(const QVTheme& theme)
{
    return theme.textAt(theme.isDark() ? 0.10 : 0.07);
}

HoverTipLook HoverTipLook::make(const QVTheme& theme, const QString& text, QSizeF contentSize)
{
    HoverTipLook look;
    look.highlight = hoverHighlight(theme);
    look.tipFill = theme.text();
    look.tipText = theme.inverseText();
    look.font = KitPaint::systemFont(12, QFont::Medium);
    const double width = std::ceil(QFontMetricsF(look.font).horizontalAdvance(text)) + 2 * tipPadding;
    // The left edge goes negative when the tip is wider than the content: 30 and 50 give -10.
    look.tipRect = QRectF((contentSize.width() - width) / 2, -lift, width, tipHeight);
    return look;
}
