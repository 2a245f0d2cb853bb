/*
 * Checks how the room left for windows shrinks around panels that must stay visible. The first
 * test feeds plain rectangles to the calculation; the second registers a real widget, shows it,
 * fits a window and destroys the widget. The registry is shared by the whole process, so the
 * second test expects no other kept panel to be showing.
 */
#include "uikit/KeptClearPanels.h"

#include "uikit/WindowFit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A 1366×768 screen's area and the panels in it: what a window may take.
TEST(KeptClearPanels, EachPanelCutsTheAreaFromTheEdgeItLiesAlong)
{
    // Each panel costs the full strip between it and its edge: a bar whose top is at 700 leaves a
    // height of 700, and one at x 12 that is 24 wide moves the left side to 36, leaving 1366 - 36
    // = 1330. The last panel would leave only 200 above or 68 below, so it is ignored.
    const QRect screen(0, 0, 1366, 768);
    const struct {
        const char* name;
        QList<QRect> panels;
        QRect clear;
    } rows[] = {
        { "no panel", {}, screen },
        { "the bar at rest at the bottom", { QRect(600, 700, 166, 40) }, QRect(0, 0, 1366, 700) },
        { "the bar on the right edge", { QRect(1330, 300, 24, 166) }, QRect(0, 0, 1330, 768) },
        { "the bar on the left edge", { QRect(12, 300, 24, 166) }, QRect(36, 0, 1330, 768) },
        { "a panel at the top", { QRect(600, 0, 166, 40) }, QRect(0, 40, 1366, 728) },
        { "two panels", { QRect(600, 700, 166, 40), QRect(1330, 300, 24, 166) }, QRect(0, 0, 1330, 700) },
        { "a panel off the screen", { QRect(2000, 700, 166, 40) }, screen },
        { "a panel so large that little would be left", { QRect(0, 200, 1366, 500) }, screen },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeptClearPanels::clearOf(screen, row.panels), row.clear);
    }
}

// A kept panel counts while it shows, where it shows, and is forgotten once it is gone; a window placed meanwhile
// keeps clear of it.
TEST(KeptClearPanels, AWindowPlacedWhileTheBarShowsKeepsClearOfIt)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    auto bar = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    KeptClearPanels::keep(bar.get());
    const QRect barFrame(area.center().x() - 80, area.bottom() - 60, 160, 40);
    bar->setGeometry(barFrame);
    // Registering alone is not enough: the bar has a frame by now but is not shown.
    EXPECT_TRUE(KeptClearPanels::shownFrames().isEmpty()) << "a hidden panel counts";
    bar->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(KeptClearPanels::shownFrames(), QList<QRect> { bar->frameGeometry() });

    QWidget window;
    // Asking for twice the area makes the window overlap the bar unless the fit cuts it down.
    WindowFit::keepOnScreen(&window, area.size() * 2);
    EXPECT_LT(window.frameGeometry().bottom(), bar->frameGeometry().top())
        << "the window reaches " << window.frameGeometry().bottom() << ", the bar starts at "
        << bar->frameGeometry().top();

    bar.reset();
    EXPECT_TRUE(KeptClearPanels::shownFrames().isEmpty()) << "a destroyed panel counts";
}

} // namespace
