#pragma once

#include "uikit/QVTheme.h"

#include <QColor>
#include <QString>

#include <optional>

// The kit's on/off switch as numbers and colours, for one state; the widget blends two of these
// while it animates.
struct SwitchLook {
    enum class Size { regular, compact };
    struct Input {
        Size size = Size::regular;
        bool isOn = false;
        bool pressed = false;
        bool enabled = true;
        bool showsIcons = false;
        std::optional<QColor> tint; // none: the theme's accent
    };
    static constexpr double thumbInset = 3;
    static constexpr double trackStroke = 1.5;
    // Clear room around the track so the press halo (1.6 × the height) is never cut off.
    static constexpr int haloRoom = 8;

    double width = 46;
    double height = 26;
    double thumbDiameter = 16;
    double thumbOffset = 0; // from the track's centre, positive to the right
    double haloDiameter = 41.6;
    double haloOpacity = 0;
    double opacity = 1;
    double symbolSize = 11;
    QColor trackFill;
    QColor trackStrokeColor;
    QColor haloColor;
    QColor thumbFill;
    QColor symbolColor;
    QString symbol; // empty: a plain thumb

    [[nodiscard]] static SwitchLook make(const QVTheme& theme, const Input& input);
    // A frame of the animation from one look to another (progress 0..1, beyond 1 while a spring overshoots).
    [[nodiscard]] static SwitchLook blend(const SwitchLook& from, const SwitchLook& to, double progress);
};

// The spring of the switch: response 0.32 s, damping 0.68; with reduce motion, 0.01 s linear.
struct SwitchMotion {
    [[nodiscard]] static double progress(double seconds, bool reduceMotion);
    [[nodiscard]] static double duration(bool reduceMotion);
};
