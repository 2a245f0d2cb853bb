/*
 * Checks the geometry of the notch's wings with plain numbers, so no window is opened. layout()
 * turns the current bounds, the notch size, the wing widths and the logo's aspect into optional
 * places, and alertDot() takes that result together with the same bounds. Time, progress and the
 * previous level are passed in as arguments, so the tests share no state and can run in any order.
 */
#include "overlay/notch/NotchWingsLook.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NotchWingsLook;

TEST(NotchWingsLook, WhatFitsInTheWings)
{
    // A 185 pt notch, 32 pt tall, wings of 48 pt each when fully open.
    struct Row {
        const char* name;
        double width;
        double open;
        bool slot;
        bool logo;
    };
    // Each wing gets half of the width beyond 185. Nine tenths open gives 0.9 * 96 / 2 = 43.2 pt,
    // enough for the logo but short of the 44 pt the slot needs; 185 + 87 gives 43.5 pt and loses
    // the slot too.
    const Row rows[] = {
        { "folded into the notch", 185, 0, false, false },
        { "exactly half open", 185 + 48, 0, false, false },
        { "nine tenths open", 185 + 0.9 * 96, 1, false, true },
        { "fully open", 185 + 96, 1, true, true },
        { "right wing under 44 pt", 185 + 87, 1, false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRectF bounds(0, 0, row.width, 32);
        const Layout l = layout(bounds, 185, 32, 48, 48, 1.0);
        EXPECT_NEAR(l.open, row.open, 1e-9);
        EXPECT_EQ(l.rightSlot.has_value(), row.slot);
        EXPECT_EQ(l.logo.has_value(), row.logo);
        EXPECT_EQ(l.band, QRectF(0, 0, row.width, 32));
    }
    const Layout open = layout(QRectF(0, 0, 281, 32), 185, 32, 48, 48, 1.0);
    EXPECT_EQ(*open.rightSlot, QRectF(281 - 44, 0, 26, 32));
    // The 20 pt logo is centred in the left wing: (48 - 20) / 2 = 14 across and (32 - 20) / 2 = 6
    // down.
    EXPECT_EQ(*open.logo, QRectF(14, 6, 20, 20));
    EXPECT_FALSE(layout(QRectF(0, 0, 281, 32), 185, 32, 48, 48, std::nullopt).logo) << "no image, no logo";
    EXPECT_FALSE(layout(QRectF(0, 0, 281, 32), 185, 32, 48, 48, 1.9).logo) << "38 + 12 pt do not fit in 48";
}

TEST(NotchWingsLook, ShapeEarsAndDot)
{
    EXPECT_EQ(earRadius(QRectF(0, 0, 185, 32), 185, false), 0) << "folded: no ears";
    EXPECT_EQ(earRadius(QRectF(0, 0, 281, 32), 185, false), 10);
    EXPECT_EQ(earRadius(QRectF(0, 0, 281, 32), 185, true), 4);
    const QPainterPath path = shape(QRectF(0, 0, 281, 32), 185, false);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 281, 32));
    EXPECT_TRUE(path.contains(QPointF(140, 16)));
    EXPECT_FALSE(path.contains(QPointF(2, 2))) << "the ears leave the lower corners open";

    const QRectF bounds(0, 0, 281, 32);
    const Layout l = layout(bounds, 185, 32, 48, 48, 1.0);
    const auto still = alertDot(bounds, l, 0.3, true);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->centre, QPointF(281 - 24, 16));
    EXPECT_EQ(still->diameter, 8);
    EXPECT_NEAR(alertDot(bounds, l, 0.9, false)->diameter, 6.8, 1e-9) << "half a period: the smallest";
    EXPECT_NEAR(alertDot(bounds, l, 0.9, false)->opacity, 0.6, 1e-9);
    const QRectF narrow(0, 0, 185 + 38, 32);
    EXPECT_FALSE(alertDot(narrow, layout(narrow, 185, 32, 48, 48, 1.0), 0, false)) << "right wing of 19 pt";
}

TEST(NotchWingsLook, MarksLevelTextAndBars)
{
    const auto start = checkMarkPoints(0);
    ASSERT_EQ(start.size(), 2u);
    EXPECT_EQ(start[0], start[1]);
    const auto full = checkMarkPoints(1);
    ASSERT_EQ(full.size(), 3u);
    EXPECT_NEAR(full[2].x(), 0.86, 1e-9);
    EXPECT_NEAR(full[2].y(), 0.80, 1e-9);
    const auto half = errorCrossStrokes(0.5);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_NEAR(half[0][1].x(), 0.78, 1e-9);
    EXPECT_EQ(errorCrossStrokes(1).size(), 2u);
    // Unit points scale to the rectangle and then shift: 10 + 0.5 * 26 = 23 and 20 + 0.5 * 32 =
    // 36.
    EXPECT_EQ(mapped({ QPointF(0.5, 0.5) }, QRectF(10, 20, 26, 32)), std::vector<QPointF> { QPointF(23, 36) });

    // A falling level keeps nine tenths per step, about 0.042 after 30 steps, while a rising one
    // covers half the distance in a single step.
    double level = 1;
    for (int i = 0; i < 30; ++i)
        level = smoothLevel(level, 0);
    EXPECT_NEAR(level, std::pow(0.9, 30), 1e-12);
    EXPECT_NEAR(level, 0.04, 0.005);
    EXPECT_EQ(smoothLevel(0, 1), 0.5);

    const auto identity = [](double p) { return p; };
    const auto folded = textPlacement(QRectF(0, 0, 281, 32), 32, QSizeF(120, 20), identity);
    EXPECT_EQ(folded.progress, 0);
    EXPECT_EQ(folded.opacity, 0);
    const auto grown = textPlacement(QRectF(0, 0, 281, 72), 32, QSizeF(120, 20), identity);
    EXPECT_EQ(grown.progress, 1);
    EXPECT_EQ(grown.opacity, 1);
    EXPECT_EQ(grown.origin, QPointF(140.5 - 60, 72 - 32 - 7 - 20));
    EXPECT_EQ(grown.scale, 1);

    // Three 2 pt bars at a 4 pt pitch span 10 pt, so the first starts 5 pt left of the middle.
    // Each is centred in height: (32 - 4) / 2 = 14 and (32 - 6) / 2 = 13.
    const auto bars = waveBars(QRectF(0, 0, 26, 32), { 4, 10, 6 });
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0], QRectF(13 - 5, 14, 2, 4));
    EXPECT_EQ(bars[2], QRectF(13 - 5 + 8, 13, 2, 6));
}
