/*
 * Checks how other programs' windows are judged to occupy the notch band, and how that answer is
 * cached, held and logged. A fake reader supplies the window list, the band, the time and the on
 * switch, and counts its reads. The static blockingWindow() tests the filter alone; the fixture
 * tests the object around it by changing the reader between calls. Frames are y-up, so a window's
 * bottom edge is its y and its top edge y + height.
 */
#include "overlay/notch/NotchOccupancy.h"

#include "support/FakeNotchBandReader.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {
// A 1512 × 982 screen with a 185 pt notch centred at its top.
const QRectF kScreen(0, 0, 1512, 982);
const QRectF kNotch(663.5, 950, 185, 32);

// The defaults describe a window that passes the layer, alpha and process checks, so a row changes
// just what it tests. The order of the parameters differs from that of the fields.
NotchWindowInfo window(const QString& owner, QRectF frame, int layer = 25, double alpha = 1, qint32 pid = 77)
{
    return { owner, pid, layer, frame, alpha };
}

std::shared_ptr<FakeNotchBandReader> desktopWithNotch()
{
    auto reader = std::make_shared<FakeNotchBandReader>();
    reader->notchBand = NotchBand { kNotch, kScreen };
    reader->clock = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    return reader;
}

// The references are shortcuts into the reader that occupancy also uses, so a test's change shows
// at the next read. Members are initialised in order of declaration: desktop must stay first, and
// its clock must be set before it is dereferenced here. The 1 is the program's own process id.
struct OccupancyFixture : ::testing::Test {
    std::shared_ptr<FakeNotchBandReader> desktop = desktopWithNotch();
    NotchOccupancy occupancy { desktop, 1 };
    std::vector<NotchWindowInfo>& windows = desktop->shown;
    QDateTime& clock = *desktop->clock;
    bool& on = desktop->on;
    const int& reads = desktop->reads;
};
} // namespace

TEST(NotchOccupancy, WhichWindowsOccupyTheBand)
{
    const QRectF underNotch(606, 900, 300, 82); // 300 wide, centred under the notch, up to the top
    struct Row {
        const char* name;
        NotchWindowInfo window;
        bool counts;
    };
    // A narrow window counts under an unlisted name, while one as wide as the menu bar counts just
    // for a known notch utility. The top edge may be 3 pt below 982 (900 + 79 = 979) but not 4.
    // The window must cover enough of the notch's 185 pt: a third, about 61.7, is too little and
    // half, 92.5, is enough.
    const Row rows[] = {
        { "a 300 pt window under the notch counts whatever its name", window("Anything", underNotch), true },
        { "a menu-bar-wide window of an ordinary application", window("Bar", QRectF(0, 950, 1512, 32)), false },
        { "a menu-bar-wide notch utility", window("Alcove", QRectF(0, 950, 1512, 32)), true },
        { "the program itself", window("Quenvale", underNotch), false },
        { "its own process", window("Other", underNotch, 25, 1, 1), false },
        { "the Dock", window("Dock", underNotch), false },
        { "Control Center under its Italian name", window("Centro di Controllo", underNotch), false },
        { "a listed name once its spaces are removed", window("Notification  Center", underNotch), false },
        { "top edge 4 pt below the screen's top", window("W", QRectF(606, 900, 300, 78)), false },
        { "top edge 3 pt below", window("W", QRectF(606, 900, 300, 79)), true },
        { "covers a third of the notch", window("W", QRectF(663.5 + 185 * 2 / 3.0, 900, 300, 82)), false },
        { "covers half of it", window("W", QRectF(663.5 + 92.5, 900, 300, 82)), true },
        { "a low layer", window("W", underNotch, 19), false },
        { "nearly transparent", window("W", underNotch, 25, 0.05), false },
        { "on another screen", window("W", QRectF(2000, 900, 300, 82)), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NotchOccupancy::blockingWindow({ row.window }, 1, kNotch, kScreen).has_value(), row.counts);
    }
    // A comes first in the list, but its bottom edge is at 940 and B's at 900, so the order of the
    // list does not decide.
    const auto lower = NotchOccupancy::blockingWindow(
        { window("A", QRectF(606, 940, 300, 42)), window("B", QRectF(606, 900, 300, 82)) }, 1, kNotch, kScreen);
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->owner, QStringLiteral("B")) << "the lower of two bottom edges";
    EXPECT_FALSE(
        NotchOccupancy::blockingWindow({ window("A", QRectF(606, 900, 300, 82)) }, 1, QRectF(0, 0, 1, 1), kScreen))
        << "a notch of 1 pt is no notch";
}

TEST_F(OccupancyFixture, CachesHoldsAndLogsChanges)
{
    windows = { window("Island", QRectF(606, 900, 300, 82)) };
    const LogMark mark;
    EXPECT_EQ(occupancy.occupancy(), (NotchOccupancy::Answer { true, 900.0 }));
    clock = clock.addMSecs(300);
    (void)occupancy.occupancy();
    EXPECT_EQ(reads, 1) << "two calls 0.3 s apart read the list once";
    // Now 0.5 s after the first reading, the cached one is too old and the list is read again.
    clock = clock.addMSecs(200);
    (void)occupancy.occupancy();
    EXPECT_EQ(reads, 2);

    // A hold keeps the reading even when the window goes.
    occupancy.takeHold();
    windows.clear();
    clock = clock.addSecs(5);
    EXPECT_EQ(occupancy.occupancy(), (NotchOccupancy::Answer { true, 900.0 }));
    occupancy.releaseHold();
    // If the count went to -1, the next takeHold() would bring it back to 0 and hold nothing.
    occupancy.releaseHold(); // never below 0
    EXPECT_EQ(occupancy.occupancy(), NotchOccupancy::Answer {});
    windows = { window("Island", QRectF(606, 900, 300, 82)) };
    // Steps of 1 s outlast the cache, so both calls read the list; the second finds no change and
    // must not log.
    clock = clock.addSecs(1);
    (void)occupancy.occupancy();
    clock = clock.addSecs(1);
    (void)occupancy.occupancy();
    // Occupied, free, occupied again: two lines for the one state and one for the other, however
    // many readings were taken.
    EXPECT_EQ(
        mark.linesWith(QStringLiteral("NOTCH occupata da «Island» (fascia fino a y=900): card staccata")).size(), 2);
    EXPECT_EQ(mark.linesWith(QStringLiteral("NOTCH libera: card attaccata alla tacca")).size(), 1);
}

TEST_F(OccupancyFixture, SwitchedOffOrWithoutGeometryIsFree)
{
    windows = { window("Island", QRectF(606, 900, 300, 82)) };
    on = false;
    const LogMark mark;
    EXPECT_EQ(occupancy.occupancy(), NotchOccupancy::Answer {});
    EXPECT_TRUE(mark.linesWith(QStringLiteral("NOTCH")).isEmpty());
    // With the switch on again, a missing band is enough for a free answer although the window is
    // still listed.
    on = true;
    desktop->notchBand.reset();
    EXPECT_EQ(occupancy.evaluate(), NotchOccupancy::Answer {});
}

TEST(NotchWindowInfo, ReadsOneEntryOfTheWindowList)
{
    const QVariantMap bounds { { "X", 100.0 }, { "Y", 0.0 }, { "Width", 300.0 }, { "Height", 32.0 } };
    // The list counts y downward from the screen's top: 982 - 0 - 32 = 950.
    const auto info = NotchWindowInfo::fromWindowInfo(
        { { "bounds", bounds }, { "owner", "Island" }, { "pid", 12 }, { "layer", 25 }, { "alpha", 0.5 } }, 982);
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (NotchWindowInfo { "Island", 12, 25, QRectF(100, 950, 300, 32), 0.5 }));
    // Bounds alone are enough: the name becomes empty, pid and layer 0, and alpha 1, so a window
    // without an alpha is taken as opaque. Missing or incomplete bounds give no entry.
    const auto bare = NotchWindowInfo::fromWindowInfo({ { "bounds", bounds } }, 982);
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (NotchWindowInfo { "", 0, 0, QRectF(100, 950, 300, 32), 1.0 }));
    EXPECT_FALSE(NotchWindowInfo::fromWindowInfo({ { "bounds", QVariantMap { { "X", 1.0 } } } }, 982));
    EXPECT_FALSE(NotchWindowInfo::fromWindowInfo({ { "owner", "x" } }, 982));
}
