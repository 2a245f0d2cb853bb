/*
 * Checks the values a switch is drawn with, computed from a theme and an input of size and state.
 * Geometry is compared with a table in the light theme alone, while colours are checked in both
 * schemes against the theme's own roles. The last test covers the progress of the motion, with and
 * without reduced motion.
 */
#include "uikit/SwitchLook.h"

#include <gtest/gtest.h>

namespace {

TEST(SwitchLook, ThumbSizeAndPlaceFollowTheTable)
{
    using S = SwitchLook::Size;
    struct Row {
        const char* name;
        SwitchLook::Input input;
        double diameter;
        double offset;
    };
    // The input is filled by position: size, on, pressed, enabled, icons, tint. In each row the
    // offset's magnitude plus the thumb's radius is constant, so the outer edge stays put as the
    // thumb grows: 9 + 11, 12 + 8 and 7.5 + 12.5 all give 20 for regular, and compact gives 16.
    const QList<Row> rows = {
        { "regular on", { S::regular, true }, 22, 9 },
        { "regular off plain", { S::regular, false }, 16, -12 },
        { "regular off icons", { S::regular, false, false, true, true }, 22, -9 },
        { "regular pressed off", { S::regular, false, true }, 25, -7.5 },
        { "regular pressed on", { S::regular, true, true }, 25, 7.5 },
        { "regular pressed disabled", { S::regular, false, true, false }, 16, -12 },
        { "compact on", { S::compact, true }, 18, 7 },
        { "compact off plain", { S::compact, false }, 13, -9.5 },
        { "compact pressed", { S::compact, false, true }, 21, -5.5 },
    };
    const QVTheme theme(ColorScheme::light);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SwitchLook look = SwitchLook::make(theme, row.input);
        EXPECT_DOUBLE_EQ(look.thumbDiameter, row.diameter);
        EXPECT_DOUBLE_EQ(look.thumbOffset, row.offset);
        // The halo follows the height of the switch, not the thumb, so pressing doesn't change its
        // size.
        EXPECT_DOUBLE_EQ(look.haloDiameter, 1.6 * look.height);
    }
}

TEST(SwitchLook, ColoursFollowStateTintAndScheme)
{
    for (ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        const QVTheme theme(scheme);
        SCOPED_TRACE(theme.isDark() ? "dark" : "light");
        const SwitchLook on = SwitchLook::make(theme, { SwitchLook::Size::regular, true, false, true, true });
        EXPECT_EQ(on.trackFill, theme.accent());
        EXPECT_EQ(on.trackStrokeColor, theme.accent());
        EXPECT_EQ(on.thumbFill, QColor(Qt::white));
        EXPECT_EQ(on.symbol, QStringLiteral("checkmark"));
        EXPECT_EQ(on.symbolColor, theme.accent());
        const SwitchLook off = SwitchLook::make(theme, { SwitchLook::Size::regular, false, false, true, true });
        EXPECT_EQ(off.trackFill, theme.background());
        EXPECT_EQ(off.trackStrokeColor, theme.stroke());
        EXPECT_EQ(off.thumbFill, theme.textAt(0.75));
        EXPECT_EQ(off.symbol, QStringLiteral("xmark"));
        EXPECT_EQ(off.symbolColor, theme.surface());
        const QColor red(229, 72, 77);
        // A tint takes the place of the accent in the track, halo and symbol of a switch that is
        // on.
        const SwitchLook tinted = SwitchLook::make(theme, { SwitchLook::Size::regular, true, true, true, true, red });
        EXPECT_EQ(tinted.trackFill, red);
        EXPECT_EQ(tinted.haloColor, red);
        EXPECT_EQ(tinted.symbolColor, red);
        EXPECT_DOUBLE_EQ(tinted.haloOpacity, 0.16);
        const SwitchLook tintedOff
            = SwitchLook::make(theme, { SwitchLook::Size::regular, false, false, true, false, red });
        // When off, the tint is ignored and the track keeps the plain background.
        EXPECT_EQ(tintedOff.trackFill, theme.background());
        EXPECT_DOUBLE_EQ(SwitchLook::make(theme, { SwitchLook::Size::regular, true, false, false }).opacity, 0.45);
    }
}

TEST(SwitchLook, ReduceMotionIsAsGoodAsInstant)
{
    EXPECT_DOUBLE_EQ(SwitchMotion::progress(0.01, true), 1);
    // The same early moment is still near the start without reduced motion; at the full duration
    // the curve may be a thousandth short of 1.
    EXPECT_LT(SwitchMotion::progress(0.01, false), 0.2);
    EXPECT_NEAR(SwitchMotion::progress(SwitchMotion::duration(false), false), 1, 0.001);
}

} // namespace
