/*
 * Measures the text in its font, unwrapped but with its line breaks.
 */
#include "overlay/NotchText.h"

#include <QFontMetricsF>

QSizeF NotchText::size() const
{
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text).size();
}
