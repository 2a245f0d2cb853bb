/*
 * Checks the pure geometry behind the overlay: frames for the resting bar, the pill and a card
 * beside the bar, the choice of the nearest edge for a drop, and the openings drawn on the drag
 * veil. Most tests are tables of inputs with the exact rectangle or edge expected. Screen
 * rectangles have y growing upwards, while the veil's circles are in view coordinates with y
 * growing downwards. The drop edge and the veil's openings are also checked against each other,
 * because a drop must land on an edge that was offered.
 */
#include "overlay/OverlayGeometry.h"
#include "overlay/VeilLook.h"

#include <gtest/gtest.h>

using namespace OverlayGeometry;

namespace {
// Builds a screen whose visible frame loses 25 at the top and dockHeight at the bottom; a height
// of 900 with a dock of 70 leaves 70 to 875.
QVScreenBox screen(double x, double y, double w, double h, double dockHeight = 0)
{
    return { QRectF(x, y, w, h), QRectF(x, y + dockHeight, w, h - dockHeight - 25) };
}
} // namespace

TEST(OverlayGeometry, RestingPanelFrames)
{
    const QVScreenBox main = screen(0, 0, 1440, 900);
    const QSizeF button(120, 36);
    struct Row {
        const char* name;
        QString edge;
        QVScreenBox box;
        double eased;
        QSizeF target;
        BarMetrics metrics;
        QRectF expected;
    };
    // The panel is the bar plus 4 on each side, so 44 x 8 gives 52 x 16. Its middle is that of the
    // expanded target, whose lower edge is 12 up: 12 + 36 / 2 = 30 for the button, 12 + 28 / 2 =
    // 26 for the pill. With the dock of 70 the target starts at 70 - 40 = 30, so the middle is 48
    // and the panel starts at 40.
    const Row rows[] = {
        { "defaults at the bottom: 52 x 16 centred 30 pt up", "bottom", main, 0, button, {}, { 694, 22, 52, 16 } },
        { "dictation target: centre 26 pt up", "bottom", main, 0, { 70, 28 }, {}, { 694, 18, 52, 16 } },
        { "fully expanded button", "bottom", main, 1, button, {}, { 656, 8, 128, 44 } },
        { "unknown edge is the bottom", "middle", main, 0, button, {}, { 694, 22, 52, 16 } },
        { "dock raises the visible frame: bottom stays 40 pt below it", "bottom", screen(0, 0, 1440, 900, 70), 0,
            button, {}, { 694, 40, 52, 16 } },
        { "right edge touches the screen frame", "right", main, 0, button, {}, { 1424, 411.5, 16, 52 } },
        { "left edge", "left", main, 0, button, {}, { 0, 411.5, 16, 52 } },
        { "top edge", "top", main, 0, button, {}, { 694, 837, 52, 16 } },
        { "thick bar: length at least 4 x thickness", "bottom", main, 0, button, { 1, 44, 20 }, { 676, 16, 88, 28 } },
        { "second screen to the right", "bottom", screen(1440, 0, 1920, 1080), 0, button, {}, { 2374, 22, 52, 16 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(restingPanelFrame(row.edge, row.box, row.eased, row.target, row.metrics), row.expected);
    }
}

TEST(OverlayGeometry, MorphSizesEndHorizontal)
{
    // The first value scales the bar's length but not its thickness: 44 * 1.5 = 66 by 8. The pill
    // scales in both, to 105 x 42.
    const BarMetrics metrics { 1.5, 44, 8 };
    EXPECT_EQ(morphSize("left", 0, 70, 28, metrics), QSizeF(8, 66));
    EXPECT_EQ(morphSize("left", 1, 70, 28, metrics), QSizeF(105, 42));
    EXPECT_EQ(morphSize("bottom", 0, 70, 28, metrics), QSizeF(66, 8));
    // Halfway is the plain mean of both ends: (66 + 105) / 2 = 85.5 and (8 + 42) / 2 = 25.
    EXPECT_EQ(morphSize("bottom", 0.5, 70, 28, metrics), QSizeF(85.5, 25));
}

TEST(OverlayGeometry, PillPanelFrames)
{
    const QVScreenBox main = screen(0, 0, 1440, 900);
    struct Row {
        const char* name;
        QString edge;
        double scale;
        QRectF expected;
    };
    // Every pill keeps 12 from its edge of the visible frame: at the top 875 - 12 - 28 = 835, at
    // the right 1440 - 12 - 28 = 1400. At the sides width and height swap.
    const Row rows[] = {
        { "bottom", "bottom", 1, { 685, 12, 70, 28 } },
        { "top", "top", 1, { 685, 835, 70, 28 } },
        { "left at scale 1.5 stands up", "left", 1.5, { 12, 385, 42, 105 } },
        { "right", "right", 1, { 1400, 402.5, 28, 70 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pillPanelFrame(row.edge, main, row.scale), row.expected);
    }
}

TEST(OverlayGeometry, NearestEdgeOnlyPicksEdgesWithATarget)
{
    const QList<QVScreenBox> one { screen(0, 0, 1440, 900) };
    const QList<QVScreenBox> tall { screen(0, 0, 1000, 2000) };
    const QList<QVScreenBox> two { screen(0, 0, 1440, 900), screen(1440, 0, 1920, 1080) };
    struct Row {
        const char* name;
        QList<QVScreenBox> screens;
        QPointF point;
        QString expected;
    };
    // From the centre (720, 450) the bottom is 450 away and each side 720. At (720, 880) the sides
    // are nearer than the bottom and equally far, and the tie goes right.
    const Row rows[] = {
        { "left", one, { 100, 450 }, "left" },
        { "bottom", one, { 720, 20 }, "bottom" },
        { "centre: bottom is nearer than the sides", one, { 720, 450 }, "bottom" },
        { "near the top, where no target is: the nearer side wins the tie", one, { 720, 880 }, "right" },
        { "near the top-left corner", one, { 30, 880 }, "left" },
        { "tie right and left goes right", tall, { 500, 1000 }, "right" },
        { "no screens", {}, { 5, 5 }, "bottom" },
        { "second screen's left edge", two, { 1460, 700 }, "left" },
        { "outside every screen measures on the main one", two, { -100, 450 }, "left" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nearestEdge(row.screens, row.point), row.expected);
    }
    // Wherever the bar is dropped, it lands on an edge whose opening the veil showed.
    QStringList targetNames;
    for (const VeilLook::Target& target : VeilLook::targets(QRectF(0, 0, 1440, 900)))
        targetNames.append(target.name);
    // The steps divide neither side evenly, so the sweep over 39 x 32 points does not just hit the
    // symmetric positions.
    for (double x = 0; x < 1440; x += 37) {
        for (double y = 0; y < 900; y += 29)
            ASSERT_TRUE(targetNames.contains(nearestEdge(one, { x, y }))) << x << "," << y;
    }
}

TEST(OverlayGeometry, CardFramesBesideTheBar)
{
    const QRectF visible(0, 0, 1440, 875);
    struct Row {
        const char* name;
        std::optional<QRectF> bar;
        QSizeF size;
        QRectF expected;
    };
    // The card is centred on the bar: 720 - 150 = 570. At the top the upper edges meet, 837 + 16 -
    // 100 = 753. At the right, centring would run off the screen, so x stops at 1440 - 12 - 300 =
    // 1128.
    const Row rows[] = {
        { "bar at the bottom: bottoms aligned, centred", QRectF(694, 22, 52, 16), { 300, 100 }, { 570, 22, 300, 100 } },
        { "bar near the bottom edge: kept 12 pt up", QRectF(694, 4, 52, 16), { 300, 100 }, { 570, 12, 300, 100 } },
        { "bar at the top: tops aligned", QRectF(694, 837, 52, 16), { 300, 100 }, { 570, 753, 300, 100 } },
        { "bar at the right: kept 12 pt inside", QRectF(1424, 411.5, 16, 52), { 300, 100 }, { 1128, 411.5, 300, 100 } },
        { "no bar", std::nullopt, { 300, 100 }, { 570, 24, 300, 100 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(barHomeCardFrame(row.bar, visible, row.size), row.expected);
    }
    EXPECT_EQ(restingBarRect("bottom", QRectF(656, 8, 128, 44), {}), QRectF(694, 22, 52, 16));
    // The rest size is taken back out of an expanded frame by keeping the outer edge, here x =
    // 1428, and the middle height, 422.
    EXPECT_EQ(restingBarRect("right", QRectF(1300, 400, 128, 44), {}), QRectF(1412, 396, 16, 52));
    EXPECT_EQ(cardStub(QRectF(100, 50, 200, 80)), QRectF(180, 50, 40, 6));
}

TEST(VeilLook, TargetsAndTheirLight)
{
    // Placed away from the origin, so that a mix-up of screen and view coordinates would change
    // the numbers.
    const QRectF frame(1440, 0, 1920, 1080);
    const QList<VeilLook::Target> targets = VeilLook::targets(frame);
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets[0].name, QStringLiteral("left"));
    EXPECT_EQ(targets[0].centre, QPointF(1440, 540));
    EXPECT_EQ(targets[1].centre, QPointF(3360, 540));
    EXPECT_EQ(targets[2].centre, QPointF(2400, 0));

    const QList<VeilLook::Circle> lit = VeilLook::circles(frame, true, QStringLiteral("bottom"));
    ASSERT_EQ(lit.size(), 3);
    // The circles are 96 wide around the target's centre, relative to the screen: the left one at
    // (0, 540) gives -48 and 492. The bottom one moves from y = 0 on the screen to 1080 in the
    // view, hence 1080 - 48 = 1032.
    EXPECT_EQ(lit[0].rect, QRectF(-48, 492, 96, 96));
    EXPECT_EQ(lit[2].rect, QRectF(912, 1032, 96, 96)) << "the bottom opening sits on the view's bottom edge";
    EXPECT_NEAR(lit[2].fill.alphaF(), 0.95, 0.01);
    EXPECT_NEAR(lit[0].fill.alphaF(), 0.35, 0.01);
    // The top has no opening, so naming it as the nearest edge lights none of the three.
    for (const VeilLook::Circle& circle : VeilLook::circles(frame, true, QStringLiteral("top")))
        EXPECT_NEAR(circle.fill.alphaF(), 0.35, 0.01);
    EXPECT_TRUE(VeilLook::circles(frame, false, QStringLiteral("left")).isEmpty());
}
