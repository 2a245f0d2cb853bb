/*
 * Checks the frame ticker, the spring that moves a rectangle, and the easing and bar-height
 * functions. The ticker and the spring take their clock and scheduler from outside, so the cases
 * run frames by hand: ManualClock plays time through, while StallClock lets it jump between
 * frames. The curves and bar heights depend on their arguments alone and are compared with known
 * values and bounds.
 */
#include "overlay/AnimationCurves.h"
#include "overlay/QVDisplayTicker.h"
#include "overlay/QVSpringRect.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// A clock whose time can jump without running the frames in between, as a stalled main thread does.
class StallClock final : public Clock, public Scheduler {
public:
    QDateTime now() const override { return {}; }
    std::chrono::milliseconds uptime() const override { return m_uptime; }
    // The delay is ignored: work waits until fireNext, however far the time jumps.
    Token schedule(std::chrono::milliseconds, std::function<void()> work) override
    {
        m_work[++m_next] = std::move(work);
        return m_next;
    }
    void cancel(Token token) override { m_work.erase(token); }
    void jump(std::chrono::milliseconds by) { m_uptime += by; }
    // Runs the oldest scheduled work, since tokens only grow and the map is sorted by them. The
    // entry is taken out before the call because a frame may schedule the next one into the same
    // map.
    void fireNext()
    {
        ASSERT_FALSE(m_work.empty());
        auto work = std::move(m_work.begin()->second);
        m_work.erase(m_work.begin());
        work();
    }

private:
    // Not zero, so that a first step measured from 0 rather than from the start would show: it
    // would be 5.01 s, clamped to the maximum, instead of 10 ms.
    std::chrono::milliseconds m_uptime { 5000 };
    std::map<Token, std::function<void()>> m_work;
    Token m_next = 0;
};

using namespace std::chrono_literals;
} // namespace

TEST(QVDisplayTicker, ClampsDtAndMeasuresFromStart)
{
    StallClock clock;
    QVDisplayTicker ticker(clock, clock);
    std::vector<double> dts;
    ticker.start([&](double dt) { dts.push_back(dt); });
    EXPECT_TRUE(ticker.isRunning());
    clock.jump(10ms);
    clock.fireNext();
    // Three steps: 10 ms passes through unchanged, 4 s is cut to maxStep, and no time at all is
    // raised to minStep, so a callback never gets a dt of zero.
    clock.jump(4000ms);
    clock.fireNext();
    clock.fireNext(); // no time passed
    ASSERT_EQ(dts.size(), 3u);
    EXPECT_DOUBLE_EQ(dts[0], 0.010);
    EXPECT_DOUBLE_EQ(dts[1], QVDisplayTicker::maxStep) << "a stall gives 1/30 s, not its length";
    EXPECT_DOUBLE_EQ(dts[2], QVDisplayTicker::minStep);

    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
    // Stopping twice must be harmless.
    ticker.stop();
    // Time passing while stopped must not count. Measured from the last frame, the next dt would
    // be 520 ms, cut to 1/30 s, instead of 0.020.
    clock.jump(500ms);
    ticker.start([&](double dt) { dts.push_back(dt); });
    clock.jump(20ms);
    clock.fireNext();
    EXPECT_DOUBLE_EQ(dts.back(), 0.020) << "after a restart dt counts from the start, not the last frame";
}

TEST(QVSpringRect, SettlesExactlyAndCallsDoneOnce)
{
    ManualClock clock;
    QVSpringRect spring(clock, clock);
    std::vector<QRectF> applied;
    int done = 0;
    spring.animate(QRectF(0, 0, 100, 40), QRectF(200, 50, 300, 60), {}, [&](const QRectF& r) { applied.push_back(r); },
        [&] { ++done; });
    // Far longer than the spring needs, so it has come to rest and done has had every chance to
    // run twice.
    clock.advance(5000ms);
    EXPECT_FALSE(spring.isMoving());
    EXPECT_EQ(done, 1);
    ASSERT_FALSE(applied.empty());
    // Equal, not merely near: the last frame puts the rectangle on the target itself.
    EXPECT_EQ(applied.back(), QRectF(200, 50, 300, 60));
    EXPECT_EQ(spring.value(), QRectF(200, 50, 300, 60));
    EXPECT_GT(applied.size(), 10u) << "moves over many frames";
    // The target x is 200; the extra half point keeps rounding from passing as an overshoot.
    const bool overshoots
        = std::any_of(applied.begin(), applied.end(), [](const QRectF& r) { return r.x() > 200.5; });
    EXPECT_TRUE(overshoots) << "damping 0.68 overshoots";
}

TEST(QVSpringRect, RetargetKeepsVelocityAndIdleStartsFresh)
{
    ManualClock clock;
    QVSpringRect spring(clock, clock);
    int firstDone = 0, secondDone = 0;
    spring.animate(QRectF(0, 0, 10, 10), QRectF(100, 0, 10, 10), {}, nullptr, [&] { ++firstDone; });
    // Stops in mid-flight, with the spring still moving when the next animation replaces the
    // first.
    clock.advance(80ms);
    const QRectF midway = spring.value();
    const double velocity = spring.velocity().x;
    EXPECT_GT(velocity, 0);
    // The start far off at -500 would show at once if it were used. The moving spring keeps its
    // place and speed and only changes target and done.
    spring.animate(QRectF(-500, -500, 1, 1), QRectF(100, 100, 10, 10), {}, nullptr, [&] { ++secondDone; });
    EXPECT_EQ(spring.value(), midway) << "a moving spring ignores the start rectangle";
    EXPECT_EQ(spring.velocity().x, velocity);
    clock.advance(5000ms);
    EXPECT_EQ(firstDone, 0) << "the replaced done is dropped";
    EXPECT_EQ(secondDone, 1);

    // The spring is at rest now, so the given start is taken and no speed is carried over.
    spring.animate(QRectF(7, 7, 7, 7), QRectF(8, 8, 8, 8), {}, nullptr, nullptr);
    EXPECT_EQ(spring.value(), QRectF(7, 7, 7, 7));
    EXPECT_EQ(spring.velocity().x, 0);
    spring.stop();
    EXPECT_FALSE(spring.isMoving());
}

TEST(QVSpringRect, ZeroResponseAndNearButFastDoNotMisbehave)
{
    ManualClock clock;
    QVSpringRect spring(clock, clock);
    // A response of 0 must not lead to a division by zero; one tiny step is enough to show an
    // infinite or undefined position.
    spring.animate(QRectF(0, 0, 10, 10), QRectF(0.1, 0, 10, 10), QVSpring { 0, 0.68 }, nullptr, nullptr);
    spring.step(0.0001);
    EXPECT_TRUE(std::isfinite(spring.value().x()));

    QVSpringRect fast(clock, clock);
    // Within 0.3 pt of the target but flung at it by a very stiff spring: still moving.
    fast.animate(QRectF(0, 0, 10, 10), QRectF(0.25, 0, 10, 10), QVSpring { 0.01, 0.68 }, nullptr, nullptr);
    // The distance starts at 0.25, already under 0.3, so distance alone would end the motion here.
    // The speed above 3 is what keeps it going.
    fast.step(0.0001);
    EXPECT_LT(std::abs(fast.value().x() - 0.25), 0.3);
    EXPECT_GT(std::abs(fast.velocity().x), 3);
    EXPECT_TRUE(fast.isMoving());
}

TEST(AnimationCurves, BezierAndQuartValues)
{
    struct Row {
        const char* name;
        // A plain function pointer, so that all three curves share one table.
        double (*curve)(double);
        double x;
        double expected;
        double tolerance;
    };
    // The quart values follow from 8x⁴ in the first half, 8 × 0.25⁴ = 0.03125, and 1 - (2 - 2x)⁴ /
    // 2 in the second, which gives 0.96875 at 0.75 and falls back to 0.5 at 1.5. The bezier values
    // between the ends are rounded to three decimals, hence the wider tolerance.
    const Row rows[] = {
        { "ease-out below 0", bezierEaseOut, -1, 0, 1e-9 },
        { "ease-out at 0", bezierEaseOut, 0, 0, 1e-9 },
        { "ease-out at 0.5", bezierEaseOut, 0.5, 0.972, 0.002 },
        { "ease-out above 1", bezierEaseOut, 3, 1, 1e-9 },
        { "overshoot at 0", bezierEaseOvershoot, 0, 0, 1e-9 },
        { "overshoot peak near 0.52", bezierEaseOvershoot, 0.52, 1.058, 0.002 },
        { "overshoot at 0.75", bezierEaseOvershoot, 0.75, 1.024, 0.002 },
        { "overshoot at 1", bezierEaseOvershoot, 1, 1, 1e-9 },
        { "quart at 0.25", easeInOutQuart, 0.25, 0.03125, 1e-12 },
        { "quart at 0.75", easeInOutQuart, 0.75, 0.96875, 1e-12 },
        { "quart is not clamped: past 1 it turns back", easeInOutQuart, 1.5, 0.5, 1e-12 },
        { "quart below 0 is not clamped", easeInOutQuart, -0.5, 0.5, 1e-12 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(row.curve(row.x), row.expected, row.tolerance);
    }
}

TEST(AnimationCurves, WaveformHeightsStayWithinTheirCap)
{
    // With no sound every bar rests at 3 pt, whatever the time.
    for (double h : waveBarHeights(0, 1.23, 32))
        EXPECT_DOUBLE_EQ(h, 3);
    const auto loud = waveBarHeights(1, 0.5, 32);
    // At full level bars 2 and 4 reach the cap, 0.58 × 32 = 18.56.
    EXPECT_DOUBLE_EQ(loud[2], 0.58 * 32);
    EXPECT_DOUBLE_EQ(loud[4], 0.58 * 32);
    // In a box of 4 the cap would be 0.58 × 4 = 2.32, below the 3 pt floor, and the floor wins.
    // The levels -1 and 2 lie outside 0 to 1 and must not break this.
    for (double level : { -1.0, 0.3, 2.0 }) {
        for (double h : waveBarHeights(level, 0.77, 4))
            EXPECT_DOUBLE_EQ(h, 3) << "a tiny box keeps the 3 pt floor and cap";
    }
    // Covers two full periods of 1.1 s in steps of 0.05 s.
    for (double t = 0; t < 2.2; t += 0.05) {
        for (double h : writingBarHeights(t, 32)) {
            EXPECT_GE(h, 3);
            EXPECT_LE(h, 0.58 * 32);
        }
    }
    const auto a = writingBarHeights(0.3, 32);
    // One period later each bar must be back at the same height, apart from rounding.
    const auto b = writingBarHeights(0.3 + 1.1, 32);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9) << "period 1.1 s";
}
