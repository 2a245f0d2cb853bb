#pragma once

#include "uikit/QVM3Switch.h"

#include <QColor>

#include <optional>

// How a toggle is drawn: its label on the left, a spacer of at least 8, and the kit's switch on the
// right with the style's size, symbols and tint (none: the theme's accent).
struct QVToggleStyle {
    using Size = SwitchLook::Size;
    static constexpr double minimumSpacer = 8;

    Size size = Size::regular;
    bool showsIcons = false;
    std::optional<QColor> tint;

    [[nodiscard]] QVM3Switch::Options switchOptions() const;
};
