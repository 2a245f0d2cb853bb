/*
 * Checks the pure calculations that place the notch wings: the notch and panel rectangles, the
 * notch size, the rounding to pixels and the choice of the screen. Coordinates are global with y
 * upward, so a notch 32 high on a screen 982 high starts at y 950. A screen without a notch
 * borrows the size of the notched one, and 200 x 32 stands in when there is none. The last test
 * feeds screens changed by NotchScreenSwitch through the same functions.
 */
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchScreenSwitch.h"

#include "NotchTestScreens.h"

#include <gtest/gtest.h>

namespace {
using namespace NotchGeometry;

// Sets no inset or auxiliary widths, so the screen counts as one without a notch.
NotchScreen plain(const QString& id, QRectF frame)
{
    NotchScreen s;
    s.id = id;
    s.frame = frame;
    return s;
}

// Comparing text makes failures readable and hides tiny floating-point differences, since arg()
// prints a double with six significant digits.
std::string text(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
} // namespace

TEST(NotchGeometry, RectanglesOfNotchedAndBorrowingScreens)
{
    const NotchScreen notched = notchedLaptop();
    const NotchScreen external = plain(QStringLiteral("external"), QRectF(1512, 0, 1920, 1080));
    struct Row {
        const char* name;
        NotchScreen screen;
        const NotchScreen* notchedScreen;
        std::optional<Rects> full;
        std::optional<Rects> compact;
    };
    // The notch is centred: 1512 / 2 - 185 / 2 = 663.5. The full panel adds 48 on each side
    // (615.5, 281 wide); the compact one adds 11.5 on each side and 8 below (652, 208 x 40, from y
    // 942). The external screen's centre is 1512 + 960, and its top edge 1080 puts the notch at
    // 1048. A notch must be narrower than its screen: at equal width there is no geometry.
    const Row rows[] = {
        { "notched laptop", notched, &notched, Rects { QRectF(663.5, 950, 185, 32), QRectF(615.5, 950, 281, 32) },
            Rects { QRectF(663.5, 950, 185, 32), QRectF(652, 942, 208, 40) } },
        { "external screen borrows the laptop's notch", external, &notched,
            Rects { QRectF(1512 + 960 - 92.5, 1048, 185, 32), QRectF(1512 + 960 - 92.5 - 48, 1048, 281, 32) },
            Rects { QRectF(1512 + 960 - 92.5, 1048, 185, 32), QRectF(1512 + 960 - 92.5 - 11.5, 1040, 208, 40) } },
        { "no notch anywhere: 200 x 32", external, nullptr,
            Rects { QRectF(1512 + 860, 1048, 200, 32), QRectF(1512 + 812, 1048, 296, 32) },
            Rects { QRectF(1512 + 860, 1048, 200, 32), QRectF(1512 + 848.5, 1040, 223, 40) } },
        { "notch as wide as the screen", plain(QStringLiteral("narrow"), QRectF(0, 0, 200, 100)), nullptr, std::nullopt,
            std::nullopt },
        { "notch wider than the screen", plain(QStringLiteral("tiny"), QRectF(0, 0, 150, 100)), nullptr, std::nullopt,
            std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto full = notchGeometry(row.screen, row.notchedScreen);
        const auto compact = compactNotchGeometry(row.screen, row.notchedScreen);
        ASSERT_EQ(full.has_value(), row.full.has_value());
        ASSERT_EQ(compact.has_value(), row.compact.has_value());
        // A row gives both geometries or neither, so this check covers compact as well.
        if (full) {
            EXPECT_EQ(text(full->notch), text(row.full->notch));
            EXPECT_EQ(text(full->panel), text(row.full->panel));
            EXPECT_EQ(text(compact->panel), text(row.compact->panel));
        }
    }
}

TEST(NotchGeometry, NotchedScreenAndSize)
{
    const NotchScreen external = plain(QStringLiteral("external"), QRectF(-1920, 0, 1920, 1080));
    NotchScreen notched = notchedLaptop();
    EXPECT_EQ(notchedScreen({ external, notched }, 0), 1) << "the first notched screen when the main one has none";
    EXPECT_EQ(notchedScreen({ external, notched }, 1), 1);
    EXPECT_EQ(notchedScreen({ external }, 0), std::nullopt);
    EXPECT_EQ(notchedScreen({}, std::nullopt), std::nullopt);
    // The second argument is the screen to borrow from; a size of the screen's own or a borrowed
    // one comes before the default 200 x 32.
    EXPECT_EQ(notchSize(external, nullptr), QSizeF(200, 32));
    EXPECT_EQ(notchSize(external, &notched), QSizeF(185, 32));
    EXPECT_EQ(notchSize(notched, &notched), QSizeF(185, 32));
    // A top inset without both auxiliary areas reports no size of its own.
    NotchScreen half = notched;
    half.auxRightWidth.reset();
    EXPECT_EQ(notchSize(half, nullptr), QSizeF(200, 32));
}

TEST(NotchGeometry, PixelAlignmentRoundsEdges)
{
    struct Row {
        const char* name;
        QRectF rect;
        std::optional<double> top;
        double scale;
        QRectF expected;
    };
    // Edges are rounded, not the width. At scale 2, 10.3 becomes 10.5 and the right edge 30.8
    // becomes 31, which leaves 20.5; at scale 0, which works like 1, the same edges give 10 and
    // 31, so 21. With the top fixed at 982, the bottom 982 - 30.2 = 951.8 becomes 952 and the
    // height 30.
    const Row rows[] = {
        { "scale 2 keeps half points", QRectF(10.3, 5, 20.5, 10), std::nullopt, 2, QRectF(10.5, 5, 20.5, 10) },
        { "scale 0 rounds to whole points", QRectF(10.3, 5.6, 20.5, 10), std::nullopt, 0, QRectF(10, 6, 21, 10) },
        { "negative width becomes 0", QRectF(10, 5, -4, 10), std::nullopt, 1, QRectF(10, 5, 0, 10) },
        { "a fixed top moves the bottom", QRectF(10, 0, 20, 30.2), 982.0, 1, QRectF(10, 952, 20, 30) },
        { "halves round away from zero", QRectF(-0.5, 0.5, 1, 1), std::nullopt, 1, QRectF(-1, 1, 2, 1) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(pixelAlignedRect(row.rect, row.top, row.scale)), text(row.expected));
    }
}

TEST(NotchGeometry, ChoosingTheWingsScreen)
{
    const NotchScreen left = plain(QStringLiteral("left"), QRectF(-1920, 0, 1920, 1080));
    const NotchScreen notched = notchedLaptop();
    const std::vector<NotchScreen> screens { notched, left };
    // A fixed time makes the caret's age exact to the millisecond.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    const QPointF onLeft(-100, 500), onLaptop(700, 500);
    struct Row {
        const char* name;
        ScreenClues clues;
        std::optional<int> expected;
    };
    // The clues are tried in order: a caret point up to 15 s old, the focused window's centre, the
    // pointer, then the notched screen. In the window row the centre (-600, 250) lies on the left
    // screen and beats a pointer on the laptop. In the last row the pointer is on no screen, and
    // the notched screen 0 beats the main screen 1.
    const Row rows[] = {
        { "a caret point exactly 15 s old is used", { CaretMark { onLeft, now.addMSecs(-15000) }, now }, 1 },
        { "an older caret point is ignored",
            { CaretMark { onLeft, now.addMSecs(-15001) }, now, std::nullopt, onLaptop }, 0 },
        { "the focused window's centre", { std::nullopt, now, QRectF(-800, 100, 400, 300), onLaptop }, 1 },
        { "the pointer", { std::nullopt, now, std::nullopt, onLeft }, 1 },
        { "the notched screen", { std::nullopt, now, std::nullopt, QPointF(99999, 0), 1 }, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(chooseNotchScreen(screens, row.clues), row.expected);
    }
    EXPECT_EQ(chooseNotchScreen({}, ScreenClues { std::nullopt, now }), std::nullopt);
    EXPECT_EQ(chooseNotchScreen({ left, plain(QStringLiteral("b"), QRectF(0, 0, 100, 100)) },
                  ScreenClues { std::nullopt, now, std::nullopt, std::nullopt, 1 }),
        1)
        << "without a notch, the main screen";
    // With neither a notch nor a main screen known, the first screen is taken.
    EXPECT_EQ(chooseNotchScreen({ left }, ScreenClues { std::nullopt, now }), 0);
}

TEST(NotchScreenSwitch, DescribesTheFirstScreenAsNotched)
{
    const std::vector<NotchScreen> screens { plain(QStringLiteral("a"), QRectF(0, 0, 1512, 982)),
        plain(QStringLiteral("b"), QRectF(1512, 0, 800, 600)) };
    const auto described = NotchScreenSwitch::apply(screens, QStringLiteral("1"));
    EXPECT_EQ(notchedScreen(described, 0), 0);
    const auto rects = notchGeometry(described[0], &described[0]);
    ASSERT_TRUE(rects);
    EXPECT_EQ(text(rects->notch), text(QRectF(663.5, 950, 185, 32)));
    EXPECT_EQ(notchSize(described[1], &described[0]), QSizeF(185, 32));
    EXPECT_EQ(notchSize(NotchScreenSwitch::apply(screens, QStringLiteral("220x38"))[0], nullptr), QSizeF(220, 38));
    // These values leave the list as it was, among them a width beyond the 1512 pt screen and a
    // height of 0.
    for (const char* value : { "", "0", "wide", "2000x32", "100x0" }) {
        SCOPED_TRACE(value);
        EXPECT_EQ(NotchScreenSwitch::apply(screens, QString::fromLatin1(value)), screens);
    }
}
