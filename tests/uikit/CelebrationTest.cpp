/*
 * Samples the check-mark burst and the confetti at chosen moments. Both are computed from their
 * arguments alone, so a frame can be checked without running an animation or a clock.
 */
#include "uikit/Celebration.h"

#include <gtest/gtest.h>

namespace {

TEST(Celebration, CheckBurstMilestones)
{
    const QPointF c(75, 75);
    const auto start = Celebration::burst(0, c);
    EXPECT_DOUBLE_EQ(start.rayOpacity, 0.18);
    EXPECT_DOUBLE_EQ(start.rays[0].length(), 0);
    // The disc starts at a fifth of its full radius: 0.2 * 44 = 8.8.
    EXPECT_NEAR(start.discRadius, 8.8, 1e-9);
    EXPECT_DOUBLE_EQ(start.discOpacity, 0);
    EXPECT_TRUE(Celebration::tick(c, start.tickFraction).isEmpty());

    const auto rays = Celebration::burst(0.5, c);
    EXPECT_DOUBLE_EQ(rays.rayOpacity, 0.6);
    EXPECT_NEAR(rays.rays[0].p1().x(), 75 + 53, 1e-9); // ray 0 points right, from radius 53
    EXPECT_NEAR(Celebration::burst(0.42, c).discRadius, 44, 1e-9);
    EXPECT_DOUBLE_EQ(Celebration::burst(0.42, c).discOpacity, 1);
    // The burst supplies the fraction of the tick to draw. A finished tick has three points, thus
    // two strokes.
    const auto done = Celebration::tick(c, Celebration::burst(0.7, c).tickFraction);
    ASSERT_EQ(done.size(), 3);
    EXPECT_EQ(done.last(), c + QPointF(19, -15));
    EXPECT_EQ(Celebration::tick(c, 0.2).size(), 2); // the first stroke only, partly
}

TEST(Celebration, ConfettiPiecesComeFromTheirIndexAndTime)
{
    const auto first = Celebration::confettiPiece(0, 0, 400, 300);
    EXPECT_DOUBLE_EQ(first.position.x(), 0);
    EXPECT_DOUBLE_EQ(first.position.y(), -20);
    EXPECT_DOUBLE_EQ(first.size, 5);
    EXPECT_EQ(first.colorIndex, 0);
    // A canvas of height 0 wraps with a period of 40: after falling 60 piece 0 is 20 into its period.
    const auto wrapped = Celebration::confettiPiece(0, 60.0 / 45, 400, 0);
    // Piece 0 falls 45 per unit of time from -20, so 60 wraps to 20 and y is -20 + 20 = 0.
    EXPECT_NEAR(wrapped.position.y(), 0, 1e-6);
    // Colours repeat every five pieces: 7 % 5 = 2.
    EXPECT_EQ(Celebration::confettiPiece(7, 1, 400, 300).colorIndex, 2);
    EXPECT_EQ(Celebration::confettiColors().size(), 5);
}

} // namespace
