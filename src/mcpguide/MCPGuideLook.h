#pragma once

#include "uikit/KitPaint.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

// The colours, fonts and text drawing the guide's card and its mock desktop share.
namespace MCPGuideLook {

inline QColor rgb(int r, int g, int b, double a = 1)
{
    QColor c(r, g, b);
    c.setAlphaF(float(a));
    return c;
}

// The settings window's own ground and card colours (the guide lies over that window).
inline QColor windowColor(bool dark)
{
    return dark ? rgb(28, 29, 32) : rgb(253, 251, 247);
}
inline QColor cardColor(bool dark)
{
    return dark ? rgb(46, 48, 52) : rgb(251, 249, 244);
}

inline QFont font(double size, QFont::Weight weight = QFont::Normal)
{
    return KitPaint::systemFont(size, weight);
}

inline void text(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c,
    int flags = Qt::AlignLeft | Qt::AlignTop)
{
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, s);
}

} // namespace MCPGuideLook
