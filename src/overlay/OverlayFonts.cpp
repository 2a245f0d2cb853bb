/*
 * Makes fonts with whole pixel sizes and reads such sizes back; system passes the application's
 * font through sized.
 */
#include "overlay/OverlayFonts.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace OverlayFonts {

QFont system(double pixels, QFont::Weight weight)
{
    QFont font = sized(QGuiApplication::font(), pixels);
    font.setWeight(weight);
    return font;
}

QFont sized(QFont font, double pixels)
{
    // 14.5 becomes 15; the floor of 1 matters because setPixelSize rejects 0.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    return font;
}

double pixels(const QFont& font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

} // namespace OverlayFonts
