/*
 * Checks the pure arithmetic behind the caret indicator, then the model that holds its state. A
 * line height gives a scale, and the scale gives the bars, the label's position and the content
 * size; the content size and the caret give the panel's origin. The functions keep no state of
 * their own, so the time and level are passed in on each call.
 */
#include "overlay/caret/CaretIndicatorLook.h"
#include "overlay/caret/CaretIndicatorModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace CaretIndicatorLook;

TEST(CaretIndicatorLook, ScaleSizeAndLineHeight)
{
    struct Row {
        double lineHeight;
        double k;
    };
    // The scale is 1.3 at a line height of 18 and proportional to it, held between 0.975 (13.5)
    // and 2.08 (28.8).
    for (const Row& row : { Row { 10, 0.975 }, Row { 13.5, 0.975 }, Row { 18, 1.3 }, Row { 28.8, 2.08 },
             Row { 29, 2.08 }, Row { 22, 1.3 * 22 / 18 } }) {
        SCOPED_TRACE(row.lineHeight);
        EXPECT_DOUBLE_EQ(scale(row.lineHeight), row.k);
    }
    // The hint comes first and the second value is used only when there is none; either way the
    // result is held between 14 and 40.
    EXPECT_EQ(lineHeight(10.0, 18), 14);
    EXPECT_EQ(lineHeight(60.0, 18), 40);
    EXPECT_EQ(lineHeight(std::nullopt, 22), 22);
    EXPECT_EQ(lineHeight(std::nullopt, 3), 14);

    // Line height 18: k = 1.3; bars 16k + 2 wide, label 5k after them.
    EXPECT_EQ(contentSize(18, 60, false), QSizeF(std::ceil(16 * 1.3 + 2 + 60 + 5 * 1.3), std::ceil(19.8)));
    EXPECT_EQ(contentSize(18, 60, true), QSizeF(std::ceil(16 * 1.3 + 2), 20)) << "bars only: the label is not counted";
    EXPECT_EQ(contentSize(14, 0, true).height(), 18) << "at least 18 high";
    // The label starts after a margin of 1, the bars' 16k and the gap of 5k: 28.3 here. Adding a
    // width of 60 and the other margin gives the 89.3 that contentSize rounds up to 90.
    EXPECT_DOUBLE_EQ(labelX(18), 1 + 21 * 1.3);
}

TEST(CaretIndicatorLook, BarsFollowTheLevelAndTheWave)
{
    const QSizeF view(60, 20);
    // Same time and phase, only the level differs, so a taller bar can come only from the level.
    const auto quiet = bars(view, 18, 0, CaretIndicatorPhase::listening, 0);
    const auto loud = bars(view, 18, 0, CaretIndicatorPhase::listening, 1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(quiet[i].height(), loud[i].height());
        EXPECT_DOUBLE_EQ(quiet[i].width(), 2.5 * 1.3);
        EXPECT_DOUBLE_EQ(quiet[i].center().y(), 10) << "centred vertically";
        EXPECT_GE(quiet[i].height(), 2.5 * 1.3) << "never thinner than it is wide";
    }
    // A bar of 2.5k and a gap of 2k. Four bars and three gaps make the 16k that contentSize
    // counts.
    EXPECT_DOUBLE_EQ(quiet[1].x() - quiet[0].x(), 2.5 * 1.3 + 2 * 1.3);
    // Bar 1 at full level and the top of its wave: 0.84 × min(16.2, 14.3) × 1 (capped).
    const auto top = bars(view, 18, 0.18 + 0.55, CaretIndicatorPhase::listening, 1);
    EXPECT_NEAR(top[1].height(), 0.84 * 14.3, 1e-9);
    // Writing: the wave alone; the level does not count.
    EXPECT_EQ(
        bars(view, 18, 0.3, CaretIndicatorPhase::writing, 0), bars(view, 18, 0.3, CaretIndicatorPhase::writing, 1));

    // The level rises fast and falls slowly: half of the way up in one step, but only a tenth of
    // the way down.
    EXPECT_DOUBLE_EQ(smoothLevel(0, 1), 0.5);
    EXPECT_DOUBLE_EQ(smoothLevel(1, 0), 0.9);
}

TEST(CaretIndicatorLook, PanelStaysInsideTheVisibleFrame)
{
    const QRectF visible(0, 40, 1440, 860); // y upward: a dock of 40 at the bottom
    const QSizeF size(80, 20);
    struct Row {
        const char* name;
        QRectF caret;
        QPointF origin;
    };
    // The panel starts 2 past the caret's right side, 101 + 2 = 103, and shares its middle: 500 +
    // 9 - 10 = 499. Near an edge it is moved inside: 1440 - 80 = 1360, and at the top 900 - 20 =
    // 880.
    const Row rows[] = {
        { "beside the caret", QRectF(100, 500, 1, 18), QPointF(103, 499) },
        { "at the right edge: pushed left", QRectF(1430, 500, 1, 18), QPointF(1360, 499) },
        { "near the bottom: pushed up", QRectF(100, 30, 1, 18), QPointF(103, 40) },
        { "at the top: pushed down", QRectF(100, 895, 1, 18), QPointF(103, 880) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(panelOrigin(row.caret, size, visible), row.origin);
    }
    // When both sides cannot fit, the left edge wins, so the start of the content stays visible.
    EXPECT_EQ(panelOrigin(QRectF(100, 500, 1, 18), QSizeF(2000, 20), visible).x(), 0) << "wider than the frame";
}

// A refused caret is forgotten, not kept from the update before, yet the phase is still taken over
// so that it can be shown elsewhere.
TEST(CaretIndicatorModel, KeepsOnlyPlausibleCarets)
{
    CaretIndicatorModel model;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    // A caret without width is accepted and handed back unchanged.
    EXPECT_EQ(model.update(CaretIndicatorPhase::listening, QRectF(10, 10, 0, 18), t), QRectF(10, 10, 0, 18));
    EXPECT_EQ(model.startedAt, t);
    for (const QRectF& bad : { QRectF(0, 0, 1, 0.5), QRectF(0, 0, 1, 400), QRectF(0, 0, 4000, 18) }) {
        EXPECT_EQ(model.update(CaretIndicatorPhase::listening, bad, t), std::nullopt);
        EXPECT_EQ(model.caret, std::nullopt);
        EXPECT_EQ(model.phase, CaretIndicatorPhase::listening);
    }
}
