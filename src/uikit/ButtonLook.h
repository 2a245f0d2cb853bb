#pragma once

#include "uikit/QVTheme.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>

// What a kit button draws, computed from its style, flags and state.
struct ButtonLook {
    enum class Style { primary, ghost, soft, dark, share };
    struct State {
        bool pressed = false;
        bool enabled = true;
    };

    double fontPoints = 14;
    QFont::Weight weight = QFont::DemiBold;
    QMarginsF padding; // left, top, right, bottom
    double radius = -1; // -1: a capsule
    QColor fill;
    QColor stroke; // alpha 0: no outline
    double strokeWidth = 0;
    QColor label;
    double opacity = 1;
    double scale = 1;
    double pressAnimation = 0; // seconds of the ease-out on pressed changes; 0: at once

    [[nodiscard]] static ButtonLook primary(const QVTheme& theme, bool compact, State state);
    [[nodiscard]] static ButtonLook ghost(const QVTheme& theme, bool compact, bool danger, State state);
    [[nodiscard]] static ButtonLook soft(const QVTheme& theme, bool danger, State state);
    [[nodiscard]] static ButtonLook dark(const QVTheme& theme, State state);
    // The share picker's face: the sunken soft button.
    [[nodiscard]] static ButtonLook share(const QVTheme& theme, State state);
    [[nodiscard]] static ButtonLook make(Style style, const QVTheme& theme, bool compact, bool danger, State state);
};

// The danger red of ghost and soft buttons and destructive menu items.
[[nodiscard]] QColor dangerRed();
