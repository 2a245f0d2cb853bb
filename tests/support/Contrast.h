#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

// The contrast of two opaque colours as the accessibility guidelines measure it: 1 (none) to 21
// (black on white); text wants 4.5, large text and graphics 3.
[[nodiscard]] inline double relativeLuminance(const QColor& colour)
{
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

[[nodiscard]] inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour with alpha laid over an opaque background.
[[nodiscard]] inline QColor over(const QColor& top, const QColor& background)
{
    const double a = top.alphaF();
    const QColor t = top.toRgb();
    const QColor b = background.toRgb();
    return QColor::fromRgbF(float(t.redF() * a + b.redF() * (1 - a)), float(t.greenF() * a + b.greenF() * (1 - a)),
        float(t.blueF() * a + b.blueF() * (1 - a)));
}

// The mean lightness (0 to 1) of the pixels of an image inside a rectangle; 0 for an empty one.
[[nodiscard]] inline double meanLightness(const QImage& image, const QRect& place)
{
    double lightness = 0;
    int pixels = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x, ++pixels)
            lightness += image.pixelColor(x, y).lightnessF();
    return lightness / std::max(1, pixels);
}
