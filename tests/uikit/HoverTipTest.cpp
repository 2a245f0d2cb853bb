/*
 * Drives the hover state with a hand-moved clock, so the tip's half-second delay is tested to the
 * millisecond without waiting. Pointer events go into the state, the clock is advanced, and the
 * tip, highlight and reported hover changes are read back. The look is tested apart from it, as
 * plain geometry and colours computed from a theme, a text and a button size.
 */
#include "uikit/HoverTipLook.h"
#include "uikit/HoverTipState.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct HoverTip : ::testing::Test {
    ManualClock clock;
    QList<bool> hovers;
    HoverTipState state { clock, 500ms, [] {} };
    void SetUp() override
    {
        state.setOnHoverChange([this](bool h) { hovers.append(h); });
    }
};

TEST_F(HoverTip, TheTipShowsOnlyAfterTheDelay)
{
    state.hover(true);
    EXPECT_TRUE(state.highlightShown());
    // One millisecond short of 500 must show nothing; the next one completes the delay.
    clock.advance(499ms);
    EXPECT_FALSE(state.tipShown());
    clock.advance(1ms);
    EXPECT_TRUE(state.tipShown());
    state.hover(false);
    EXPECT_FALSE(state.tipShown());
    // Two entries in all: the tip appearing is not reported as a hover change.
    EXPECT_EQ(hovers, (QList<bool> { true, false }));
}

TEST_F(HoverTip, LeavingOrReenteringCancelsThePendingShow)
{
    state.hover(true);
    clock.advance(300ms);
    state.hover(false);
    state.hover(true);
    clock.advance(300ms);
    EXPECT_FALSE(state.tipShown()); // a fresh full delay started
    clock.advance(200ms);
    EXPECT_TRUE(state.tipShown());
    state.leftScreen();
    EXPECT_FALSE(state.tipShown());
    EXPECT_FALSE(state.hovering());
    state.hover(true);
    state.leftScreen();
    clock.advance(1s);
    EXPECT_FALSE(state.tipShown());
    // Leaving the screen must also cancel the timer, not just hide its result.
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(HoverTip, ForcedTipShowsWithoutAPointer)
{
    state.setForceTip(true);
    EXPECT_TRUE(state.highlightShown());
    EXPECT_TRUE(state.tipShown());
    state.hover(false);
    EXPECT_TRUE(state.tipShown());
}

TEST(HoverTipLook, TheTipFloatsCentredSixAboveItsButton)
{
    for (ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        const QVTheme theme(scheme);
        const HoverTipLook look = HoverTipLook::make(theme, QStringLiteral("Una descrizione lunga"), QSizeF(26, 26));
        // Coordinates start at the button's top left: 26 high and ending at -6, the tip starts at
        // -32.
        EXPECT_DOUBLE_EQ(look.tipRect.top(), -32);
        EXPECT_DOUBLE_EQ(look.tipRect.bottom(), -6);
        EXPECT_DOUBLE_EQ(look.tipRect.center().x(), 13);
        EXPECT_GT(look.tipRect.width(), 26); // grows to its text
        EXPECT_EQ(look.tipFill, theme.text());
        EXPECT_EQ(look.tipText, theme.inverseText());
        EXPECT_EQ(look.highlight, theme.textAt(theme.isDark() ? 0.10 : 0.07));
    }
}

} // namespace
