#include "overlay/caret/CaretRects.h"
#include "overlay/caret/CaretStrategy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace CaretRects;

TEST(CaretRects, PlausibilityTests)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        std::optional<QRectF> rect;
        bool caret, container, field;
    };
    const Row rows[] = {
        { "none", std::nullopt, false, false, false },
        { "zero-width caret", QRectF(0, 0, 0, 18), true, false, false },
        { "height 0.5", QRectF(0, 0, 1, 0.5), false, false, false },
        { "height 400", QRectF(0, 0, 100, 400), false, true, false },
        { "width 4000", QRectF(0, 0, 4000, 18), false, true, true },
        { "infinite", QRectF(inf, 0, 10, 10), false, false, false },
        { "not a number", QRectF(0, nan, 10, 10), false, false, false },
        { "field 320 high", QRectF(0, 0, 300, 320), true, true, true },
        { "field 321 high", QRectF(0, 0, 300, 321), true, true, false },
        { "container of 20000", QRectF(0, 0, 20000, 30), false, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(passesCaretTest(row.rect), row.caret);
        EXPECT_EQ(isPlausibleAXRect(row.rect), row.container);
        EXPECT_EQ(isFieldFrameUsable(row.rect), row.field);
    }
}

TEST(CaretRects, CombiningCaretBounds)
{
    struct Row {
        const char* name;
        std::optional<QRectF> caret, previous, expected;
    };
    const Row rows[] = {
        { "caret alone", QRectF(50, 100, 0, 18), std::nullopt, QRectF(50, 100, 0, 18) },
        { "after a character on the same line: one point right of it", QRectF(0, 0, 0, 0), QRectF(40, 100, 8, 18),
            QRectF(48, 100, 1, 18) },
        { "same line, caret bounds present", QRectF(48, 101, 0, 18), QRectF(40, 100, 8, 18), QRectF(48, 100, 1, 18) },
        { "start of a new line keeps the zero-length bounds", QRectF(10, 120, 0, 18), QRectF(300, 100, 8, 18),
            QRectF(10, 120, 0, 18) },
        { "nothing usable", QRectF(0, 0, 0, 0), std::nullopt, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(combineCaretBounds(row.caret, row.previous), row.expected);
    }
}

TEST(CaretRects, FlipClampAndFieldCaret)
{
    EXPECT_EQ(flipCaretRect(QRectF(10, 100, 1, 18), 1000), QRectF(10, 882, 1, 18));
    EXPECT_EQ(flipCaretRect(QRectF(10, 100, 1, 0), 1000), std::nullopt);
    EXPECT_EQ(flipContainerRect(QRectF(100, 50, 800, 600), 1117), QRectF(100, 467, 800, 600));

    // Pulled inside; a field 10 high makes a 20 high caret 10 high.
    EXPECT_EQ(clampRect(QRectF(5, 500, 1, 20), QRectF(100, 495, 300, 10)), QRectF(100, 495, 1, 10));
    EXPECT_EQ(clampRect(QRectF(500, 90, 1, 20), QRectF(100, 100, 300, 50)), QRectF(399, 100, 1, 20));
    EXPECT_EQ(clampRect(QRectF(150, 110, 1, 20), QRectF(100, 100, 300, 50)), QRectF(150, 110, 1, 20));
    EXPECT_EQ(clampRect(QRectF(5, 5, 1, 20), QRectF(0, 0, 1, 1)), QRectF(5, 5, 1, 20)) << "a degenerate container";

    // A single-line field 24 high and 24 wide: a 16.8 high caret centred, 6 in from the left.
    const QRectF single = fieldCaret(QRectF(100, 200, 24, 24), true, 1);
    EXPECT_DOUBLE_EQ(single.height(), 16.8);
    EXPECT_DOUBLE_EQ(single.x(), 106);
    EXPECT_DOUBLE_EQ(single.center().y(), 212);
    // Five lines in a 200 high text area: the caret's lower edge 4 + 100 below the top.
    const QRectF area = fieldCaret(QRectF(0, 0, 400, 200), true, 5);
    EXPECT_EQ(area, QRectF(8, 96, 1, 20));
    // No text: the first line.
    EXPECT_EQ(fieldCaret(QRectF(0, 0, 400, 200), false, 5), QRectF(8, 176, 1, 20));
    // Many lines never leave the field.
    EXPECT_EQ(fieldCaret(QRectF(0, 0, 400, 200), true, 150), QRectF(8, 0, 1, 20));
}

TEST(CaretStrategy, RawValues)
{
    QStringList raws;
    for (const CaretStrategy s : kAllCaretStrategies) {
        raws << rawValue(s);
        EXPECT_EQ(caretStrategyFromRaw(rawValue(s)), s);
    }
    EXPECT_EQ(raws, (QStringList { "S1", "S2", "S3", "S4" }));
    for (const char* bad : { "", "S0", "S5", "s1", "S1 " })
        EXPECT_EQ(caretStrategyFromRaw(QString::fromLatin1(bad)), std::nullopt) << bad;
}
