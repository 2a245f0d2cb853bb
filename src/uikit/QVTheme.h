#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

enum class ColorScheme { light, dark };

// The colour vocabulary of every view: the dark value in the dark scheme, the light one otherwise.
struct QVTheme {
    ColorScheme scheme = ColorScheme::light;
    double radiusCard = 18;
    double radiusSmall = 12;

    explicit QVTheme(ColorScheme s, double card = 18, double small = 12)
        : scheme(s)
        , radiusCard(card)
        , radiusSmall(small)
    {
    }

    [[nodiscard]] bool isDark() const { return scheme == ColorScheme::dark; }
    [[nodiscard]] QColor pick(QColor dark, QColor light) const { return isDark() ? dark : light; }

    [[nodiscard]] QColor text() const;
    [[nodiscard]] QColor background() const;
    [[nodiscard]] QColor windowBackground() const { return background(); }
    [[nodiscard]] QColor inverseText() const { return background(); }
    [[nodiscard]] QColor surface() const;
    [[nodiscard]] QColor sunken() const;
    [[nodiscard]] QColor accent() const;
    [[nodiscard]] QColor success() const;
    [[nodiscard]] QColor violet() const;
    [[nodiscard]] QColor violetWash() const;
    [[nodiscard]] QColor lilacWash() const;
    [[nodiscard]] QColor divider() const { return veil(0.10, 0.09); }
    [[nodiscard]] QColor stroke() const { return veil(0.14, 0.11); }
    // Hairlines: white in the dark scheme, ink in the light one, never a hue.
    [[nodiscard]] QColor veil(double darkOpacity, double lightOpacity) const;
    // Text at a quieter opacity (0.64 secondary, 0.40 quietest).
    [[nodiscard]] QColor textAt(double opacity) const;

    // The settings window's tokens.
    [[nodiscard]] QColor settingsWindowColor() const;
    [[nodiscard]] QColor settingsFieldColor() const;
    [[nodiscard]] QColor settingsCardColor() const;
    [[nodiscard]] QColor settingsButtonColor() const;

    // The desktop's colour scheme: the platform's own answer where Qt has one, else the lightness
    // of the palette's window colour.
    [[nodiscard]] static ColorScheme environmentScheme();
    // The scheme a view draws in: the nearest "qvScheme" property up its parents (the renderer and
    // previews set it), else the desktop's.
    [[nodiscard]] static ColorScheme schemeOf(const QWidget* widget);
    static void setScheme(QWidget* widget, ColorScheme scheme);
};

// "#RRGGBB" (spaces and tabs around it and every "#" ignored) as an opaque colour; none when malformed.
[[nodiscard]] std::optional<QColor> colorFromHex(const QString& text);
// An sRGB colour from 8-bit components and an opacity.
[[nodiscard]] QColor rgba8(int r, int g, int b, double opacity = 1.0);
