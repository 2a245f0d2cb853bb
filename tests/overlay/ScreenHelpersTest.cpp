/*
 * Checks the geometry and text helpers the overlays share: choosing a screen for a point, refusing
 * absurd caret rectangles, the time and word labels, the remembered caret point, and conversion
 * between Qt's downward y and an upward y. Most of it is tables of inputs and answers. The
 * remembered caret point is the exception: it is state of the process, replaced or cleared by each
 * noteCaretPoint call, and its test ends with it cleared.
 */
#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
// Every ordered comparison with NaN is false, so a check that only looks for values outside a
// range would let it through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The second rectangle is 25 shorter than the first. With y upward that strip is missing at the
// top.
QVScreenBox box(double x, double y, double w, double h)
{
    return { QRectF(x, y, w, h), QRectF(x, y, w, h - 25) };
}
} // namespace

// Screens own their left and bottom edges but not their right and top ones, so a point on a shared
// edge has exactly one owner: x = 1440 goes to the right-hand screen, y = 900 to the upper one.
TEST(ScreenHelpers, NearestScreenBoxPicksContainingThenNearest)
{
    const QVScreenBox left = box(0, 0, 1440, 900);
    const QVScreenBox right = box(1440, 0, 1920, 1080);
    const QVScreenBox above = box(0, 900, 1440, 900);
    struct Row {
        const char* name;
        QList<QVScreenBox> boxes;
        QPointF point;
        std::optional<QVScreenBox> expected;
    };
    // A point outside all screens goes to the nearest: 3500 is 140 past the right screen's end at
    // 3360. In the tie the point is 50 beside and 10 below both boxes, so list order decides. The
    // last row lists the nearer screen second, to show that order decides nothing else.
    const Row rows[] = {
        { "no screens", {}, { 10, 10 }, std::nullopt },
        { "inside the first", { left, right }, { 100, 100 }, left },
        { "shared edge belongs to the right-hand screen", { left, right }, { 1440, 300 }, right },
        { "top edge of the lower screen belongs to the upper", { left, above }, { 100, 900 }, above },
        { "origin corner belongs to the screen", { left, right }, { 0, 0 }, left },
        { "outside, nearer the right", { left, right }, { 3500, 500 }, right },
        { "outside below both, tie goes to the first", { box(0, 0, 100, 100), box(200, 0, 100, 100) }, { 150, -10 },
            box(0, 0, 100, 100) },
        { "outside left", { right, left }, { -50, 10 }, left },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nearestScreenBox(row.boxes, row.point), row.expected);
    }
}

// Size decides, not position: screens left of or below the main one have negative coordinates. The
// limits themselves are refused, so a height of 400 fails and 399 passes.
TEST(ScreenHelpers, PlausibleCaretRects)
{
    struct Row {
        const char* name;
        std::optional<QRectF> rect;
        bool expected;
    };
    // A caret is often reported with no width. QRectF calls such a rectangle empty, so an isEmpty
    // check would throw away good carets.
    const Row rows[] = {
        { "none", std::nullopt, false },
        { "zero width, height 18", QRectF(10, 10, 0, 18), true },
        { "height 0.5", QRectF(10, 10, 2, 0.5), false },
        { "height 400", QRectF(10, 10, 2, 400), false },
        { "height 399", QRectF(10, 10, 2, 399), true },
        { "width 4000", QRectF(10, 10, 4000, 18), false },
        { "infinite x", QRectF(inf, 10, 2, 18), false },
        { "notANumber height", QRectF(10, 10, 2, notANumber), false },
        { "negative position", QRectF(-300, -20, 2, 18), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isPlausibleCaretRect(row.rect), row.expected);
    }
}

TEST(ScreenHelpers, ElapsedAndWordCountLabels)
{
    // Seconds are cut, not rounded, and padded to two digits once there are minutes. There is no
    // hour part: 3700 is 61 × 60 + 40. Negative and non-finite times read as 0s.
    const std::pair<double, const char*> elapsed[] = { { 0.9, "0s" }, { -4, "0s" }, { notANumber, "0s" }, { inf, "0s" },
        { 59.99, "59s" }, { 60, "1m 00s" }, { 65, "1m 05s" }, { 3700, "61m 40s" } };
    for (const auto& [seconds, expected] : elapsed) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(elapsedLabel(seconds), QString::fromUtf8(expected));
    }
    // No count leaves the label alone, which differs from a count of 0.
    EXPECT_EQ(labelWithWordCount(QStringLiteral("Listening"), std::nullopt), QStringLiteral("Listening"));
    const QString one = labelWithWordCount(QStringLiteral("L"), 1);
    const QString none = labelWithWordCount(QStringLiteral("L"), 0);
    const QString two = labelWithWordCount(QStringLiteral("L"), 2);
    EXPECT_TRUE(one.startsWith(QStringLiteral("L \u00B7 1 ")));
    EXPECT_TRUE(none.startsWith(QStringLiteral("L \u00B7 0 ")));
    // The first six characters are the letter, the dot, the digit and three spaces, so mid(6) is
    // the noun alone. Comparing nouns with each other avoids spelling them out.
    EXPECT_EQ(none.mid(6), two.mid(6)) << "0 and 2 share the plural";
    EXPECT_NE(one.mid(6), two.mid(6));
}

TEST(ScreenHelpers, CaretPointIsStoredOrCleared)
{
    const QDateTime now(QDate(2026, 1, 2), QTime(10, 0));
    noteCaretPoint(QRectF(100, 200, 0, 18), now);
    ASSERT_TRUE(lastCaretPoint().has_value());
    // The centre of the rectangle is kept: 200 + 18 / 2 = 209.
    EXPECT_EQ(lastCaretPoint()->point, QPointF(100, 209));
    EXPECT_EQ(lastCaretPoint()->at, now);
    // An implausible rectangle clears the old point instead of leaving it, so a stale position is
    // not used.
    noteCaretPoint(QRectF(0, 0, 0, 0), now);
    EXPECT_FALSE(lastCaretPoint().has_value());
    // A good point is stored again before each bad one; otherwise the check for an empty result
    // would hold without any clearing.
    noteCaretPoint(QRectF(1, 1, 2, 18), now);
    noteCaretPoint(QRectF(0, 0, inf, 18), now);
    EXPECT_FALSE(lastCaretPoint().has_value());
    noteCaretPoint(QRectF(1, 1, 2, 18), now);
    noteCaretPoint(std::nullopt, now);
    EXPECT_FALSE(lastCaretPoint().has_value());
}

// The upward system has its origin at the main screen's bottom left corner. So x loses the main
// screen's left edge, and y becomes the main screen's bottom minus the rectangle's bottom.
TEST(ScreenSpace, ConvertsBetweenYUpAndQt)
{
    struct Row {
        const char* name;
        QRectF mainScreen; // Qt coordinates
        QRectF qt;
        QRectF up;
    };
    // In the second row 1080 - 50 = 1030. In the last, x is 0 - 1280 and y is 1200 - (176 + 1024)
    // = 0, which fails if the main screen is taken to start at 0.
    const Row rows[] = {
        { "bar at the bottom of a 1920x1080 main screen", { 0, 0, 1920, 1080 }, { 860, 1040, 200, 40 },
            { 860, 0, 200, 40 } },
        { "window at the top", { 0, 0, 1920, 1080 }, { 0, 0, 100, 50 }, { 0, 1030, 100, 50 } },
        { "second screen above the main one", { 0, 900, 1440, 900 }, { 0, 0, 1440, 900 }, { 0, 900, 1440, 900 } },
        { "main screen not at Qt's origin", { 1280, 0, 1920, 1200 }, { 0, 176, 1280, 1024 },
            { -1280, 0, 1280, 1024 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScreenSpace space(row.mainScreen);
        EXPECT_EQ(space.fromQt(row.qt), row.up);
        EXPECT_EQ(space.toQt(row.up), row.qt);
        // A point has no height to subtract, so its conversion is checked on its own, there and
        // back.
        EXPECT_EQ(space.toQt(space.fromQt(row.qt.center())), row.qt.center());
    }
    // 1117 - 50 - 600 = 467; x and the size stay as they are.
    EXPECT_EQ(fromTopLeftOrigin(QRectF(100, 50, 800, 600), 1117), QRectF(100, 467, 800, 600));
}
