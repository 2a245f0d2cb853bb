// The home page's animation curves, the search pill along its opening, and one animated value
// driven by a manual clock: every frame is read at a chosen time, never waited for.
#include "mainwindow/home/HomeMotion.h"
#include "mainwindow/home/HomeTransition.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(HomeMotion, CurvesStartAtZeroAndRestAtOneWhenTheirTimeIsUp)
{
    struct Case {
        const char* name;
        HomeMotion::Curve curve;
        std::chrono::milliseconds duration;
    };
    const Case cases[] = {
        { "search spring", HomeMotion::searchSpring, 515ms },
        { "action bar", HomeMotion::actionBarFade, 120ms },
        { "correction", HomeMotion::correctionEase, 160ms },
        { "notice in", HomeMotion::noticeIn, 200ms },
        { "notice out", HomeMotion::noticeOut, 300ms },
        { "standard", HomeMotion::standard, 350ms },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(double(c.curve.duration().count()), double(c.duration.count()), 1.0);
        EXPECT_DOUBLE_EQ(c.curve.progress(0), 0);
        EXPECT_DOUBLE_EQ(c.curve.progress(c.curve.duration().count() / 1000.0), 1);
        const double half = c.curve.progress(c.curve.duration().count() / 2000.0);
        EXPECT_GT(half, 0);
        EXPECT_LT(half, 1.05);
    }
}

TEST(HomeMotion, EachCurveHasItsShape)
{
    // Ease-out is past the middle at half time, ease-in short of it, ease-in-out on it.
    EXPECT_GT(HomeMotion::noticeIn.progress(0.1), 0.7);
    EXPECT_LT(HomeMotion::noticeOut.progress(0.15), 0.3);
    EXPECT_NEAR(HomeMotion::standard.progress(0.175), 0.5, 1e-9);
    // The search spring (damping below 1) passes its target once before it rests.
    double peak = 0;
    for (int ms = 0; ms < 515; ms += 5)
        peak = std::max(peak, HomeMotion::searchSpring.progress(ms / 1000.0));
    EXPECT_GT(peak, 1.01);
    EXPECT_LT(peak, 1.1);
}

TEST(HomeMotion, SearchPillAlongItsOpening)
{
    struct Case {
        const char* name;
        double open;
        HomeMotion::SearchPillLook look;
    };
    const Case cases[] = {
        { "closed", 0, { 0, 0, 0, 0, 6, 0, 0 } },
        { "half", 0.5, { 100, 8, 0.5, 4, 8, 0.35, 0.5 } },
        { "open", 1, { 200, 15, 1, 8, 10, 0.7, 1 } },
        // Past its target the spring widens the field a little, but nothing gets more opaque than opaque.
        { "overshoot", 1.04, { 208, 16, 1, 8, 10, 0.7, 1 } },
        // Below zero nothing is narrower than nothing.
        { "undershoot", -0.03, { 0, 0, 0, 0, 6, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HomeMotion::SearchPillLook look = HomeMotion::searchPill(c.open);
        EXPECT_EQ(look.fieldWidth, c.look.fieldWidth);
        EXPECT_EQ(look.closeWidth, c.look.closeWidth);
        EXPECT_DOUBLE_EQ(look.controlsOpacity, c.look.controlsOpacity);
        EXPECT_EQ(look.spacing, c.look.spacing);
        EXPECT_EQ(look.sidePadding, c.look.sidePadding);
        EXPECT_NEAR(look.fillOpacity, c.look.fillOpacity, 1e-9);
        EXPECT_DOUBLE_EQ(look.searchLabelOpacity, c.look.searchLabelOpacity);
    }
}

struct Transition : ::testing::Test {
    ManualClock clock;
    int frames = 0;
    HomeTransition value { clock, clock, 0, [this] { ++frames; } };
};

TEST_F(Transition, MovesAlongItsCurveAndRestsOnItsTarget)
{
    value.moveTo(1, HomeMotion::standard);
    EXPECT_TRUE(value.isRunning());
    EXPECT_EQ(value.curve(), HomeMotion::standard);
    EXPECT_EQ(value.target(), 1);
    EXPECT_EQ(value.value(), 0);
    clock.advance(175ms);
    EXPECT_NEAR(value.value(), 0.5, 0.01);
    const int midway = frames;
    EXPECT_GT(midway, 5) << "frames are drawn as time passes";
    clock.advance(175ms);
    EXPECT_EQ(value.value(), 1) << "the time is up";
    clock.advance(FrameTicker::interval);
    EXPECT_FALSE(value.isRunning()) << "the next frame ends the change";
    const int done = frames;
    clock.advance(1000ms);
    EXPECT_EQ(frames, done) << "no frames once at rest";
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(Transition, AChangeMidwayStartsFromWhereTheValueStands)
{
    value.moveTo(1, HomeMotion::correctionEase);
    clock.advance(80ms);
    const double reached = value.value();
    ASSERT_GT(reached, 0.5);
    ASSERT_LT(reached, 1);
    value.moveTo(0, HomeMotion::correctionEase);
    EXPECT_DOUBLE_EQ(value.value(), reached) << "no jump when the direction turns";
    clock.advance(80ms);
    EXPECT_LT(value.value(), reached);
    EXPECT_GT(value.value(), 0);
    clock.advance(80ms);
    EXPECT_EQ(value.value(), 0);
}

TEST_F(Transition, WithoutACurveOrSettledItJumps)
{
    value.moveTo(1, std::nullopt);
    EXPECT_FALSE(value.isRunning());
    EXPECT_EQ(value.value(), 1);
    EXPECT_EQ(frames, 1) << "the jump is drawn once";
    value.moveTo(0, HomeMotion::noticeOut);
    clock.advance(100ms);
    value.settle();
    EXPECT_FALSE(value.isRunning());
    EXPECT_EQ(value.value(), 0);
    // Asked at once towards the target it is already moving to, it ends there.
    value.moveTo(1, HomeMotion::noticeIn);
    value.moveTo(1, std::nullopt);
    EXPECT_FALSE(value.isRunning());
    EXPECT_EQ(value.value(), 1);
    // The same target along a curve again does not restart a running change.
    value.moveTo(0, HomeMotion::noticeIn);
    clock.advance(100ms);
    const double reached = value.value();
    value.moveTo(0, HomeMotion::noticeIn);
    EXPECT_DOUBLE_EQ(value.value(), reached);
}

} // namespace
