/*
 * Supplies the colours views paint with and decides which scheme applies. The colour methods
 * choose between a dark and a light value through the theme's scheme, while veil and textAt also
 * take an opacity. The scheme itself comes from static functions: setScheme marks a widget,
 * schemeOf looks for the nearest mark upwards, and environmentScheme answers when there is none.
 */
#include "uikit/QVTheme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cctype>

// opacity is a fraction from 0 to 1, unlike the 8-bit components: 0.20 gives a colour that is one
// fifth opaque.
QColor rgba8(int r, int g, int b, double opacity)
{
    QColor c(r, g, b);
    c.setAlphaF(float(opacity));
    return c;
}

namespace {
// Serves as both the light scheme's text and the dark scheme's background, so changing it moves
// both.
const QColor ink = rgba8(20, 21, 22);
// setScheme writes this property and schemeOf reads it; both must use the same name.
const char* const schemeProperty = "qvScheme";
} // namespace

QColor QVTheme::text() const
{
    return pick(rgba8(233, 233, 236), ink);
}
QColor QVTheme::background() const
{
    return pick(ink, rgba8(244, 240, 231));
}
QColor QVTheme::surface() const
{
    return pick(rgba8(28, 29, 32), rgba8(251, 248, 241));
}
QColor QVTheme::sunken() const
{
    return pick(rgba8(16, 17, 19), rgba8(234, 228, 215));
}
QColor QVTheme::accent() const
{
    return pick(rgba8(91, 196, 228), rgba8(127, 168, 204));
}
QColor QVTheme::success() const
{
    return pick(rgba8(84, 199, 154), rgba8(46, 158, 107));
}
QColor QVTheme::violet() const
{
    return pick(rgba8(183, 155, 234), rgba8(139, 95, 191));
}
QColor QVTheme::violetWash() const
{
    return pick(rgba8(139, 95, 191, 0.20), rgba8(139, 95, 191, 0.10));
}
QColor QVTheme::lilacWash() const
{
    return pick(rgba8(241, 219, 252, 0.16), rgba8(241, 219, 252, 0.55));
}

// For example, divider() passes 0.10 and 0.09: white at 10% in the dark scheme, near-black at 9%
// in the light one.
QColor QVTheme::veil(double darkOpacity, double lightOpacity) const
{
    return isDark() ? rgba8(255, 255, 255, darkOpacity) : rgba8(20, 21, 22, lightOpacity);
}

// The opacity replaces the alpha of text() instead of multiplying it.
QColor QVTheme::textAt(double opacity) const
{
    QColor c = text();
    c.setAlphaF(float(opacity));
    return c;
}

QColor QVTheme::settingsWindowColor() const
{
    return pick(rgba8(28, 29, 32), rgba8(253, 251, 247));
}
QColor QVTheme::settingsFieldColor() const
{
    return pick(rgba8(38, 40, 44), rgba8(241, 236, 225));
}
QColor QVTheme::settingsCardColor() const
{
    return pick(rgba8(46, 48, 52), rgba8(251, 249, 244));
}
QColor QVTheme::settingsButtonColor() const
{
    return pick(rgba8(255, 255, 255, 0.09), rgba8(229, 223, 209));
}

ColorScheme QVTheme::environmentScheme()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // An Unknown answer is not taken as light; it falls through to the palette test below.
    if (auto* hints = QGuiApplication::styleHints(); hints && hints->colorScheme() != Qt::ColorScheme::Unknown)
        return hints->colorScheme() == Qt::ColorScheme::Dark ? ColorScheme::dark : ColorScheme::light;
#endif
    // Without an application object there is no desktop palette to judge by, so light is the
    // default.
    if (!qGuiApp)
        return ColorScheme::light;
    // A window colour of (28, 29, 32) has an HSL lightness of about 0.12 and counts as dark;
    // exactly 0.5 counts as light.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark
                                                                                 : ColorScheme::light;
}

ColorScheme QVTheme::schemeOf(const QWidget* widget)
{
    // The search starts at the widget itself, so its own mark wins over a parent's. A null widget
    // skips the loop and gets the desktop's scheme.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(schemeProperty);
        if (v.isValid())
            return v.toInt() == int(ColorScheme::dark) ? ColorScheme::dark : ColorScheme::light;
    }
    return environmentScheme();
}

void QVTheme::setScheme(QWidget* widget, ColorScheme scheme)
{
    widget->setProperty(schemeProperty, int(scheme));
    widget->update();
}

std::optional<QColor> colorFromHex(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    QString digits = text.mid(begin, end - begin);
    digits.remove(QLatin1Char('#'));
    // Short forms are refused: "#FFF" leaves three digits and yields no colour.
    if (digits.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    // toUInt accepts a sign or "0x"; six hexadecimal digits are required.
    if (!ok || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return isxdigit(c.toLatin1()) && c.unicode() < 128;
        }))
        return std::nullopt;
    // "#7FA8CC" parses to 0x7FA8CC, and the shifts split it into 127, 168 and 204.
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}
