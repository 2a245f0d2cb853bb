#include "uikit/WindowPlacement.h"

#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVTheme.h"
#include "uikit/WindowFit.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <optional>

#include <gtest/gtest.h>

namespace {

// A notice like the audios-sync one: a fixed-width panel of wrapped text. Its layout would make the narrowest
// form of the text (a word a line) the dialog's minimum height.
QWidget* notice(QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget;
    panel->setFixedWidth(440);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(28, 28, 28, 22);
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QStringLiteral("Le dettature di questo computer degli ultimi novanta giorni vengono salvate. ");
    column->addWidget(new KitText(
        text, KitPaint::systemFont(13), [](const QVTheme& t) { return t.text(); }, true));
    layout->addWidget(panel);
    return dialog;
}

TEST(WindowPlacement, ADialogFitsItsTextAndStandsCentredOnItsParent)
{
    QWidget parent;
    parent.setGeometry(120, 80, 900, 700);
    parent.show();
    QWidget* dialog = notice(&parent);
    const int narrowest = dialog->layout()->minimumSize().height();
    fitAndCentre(dialog);
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->width(), 440);
    EXPECT_LT(dialog->height(), narrowest / 2) << "the height of the text at its width, not of its narrowest form";
    EXPECT_GE(dialog->height(), dialog->layout()->totalHeightForWidth(440));
    // Within the rounding of odd sizes and the frame.
    EXPECT_LE(std::abs(dialog->geometry().center().x() - parent.geometry().center().x()), 3);
    EXPECT_LE(std::abs(dialog->geometry().center().y() - parent.geometry().center().y()), 3);
}

TEST(WindowPlacement, AWindowWithoutParentStandsInsideItsScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget window;
    window.resize(area.width() + 300, area.height() + 200);
    fitAndCentre(&window);
    EXPECT_TRUE(area.contains(window.geometry())) << "fits the screen";

    QWidget fixed;
    fixed.setFixedSize(400, 300);
    fitAndCentre(&fixed);
    EXPECT_EQ(fixed.size(), QSize(400, 300));
    EXPECT_EQ(fixed.geometry().center(), area.center());
}

TEST(WindowPlacement, AMinimizedWindowComesBackWhenBroughtToFront)
{
    QWidget window;
    window.show();
    window.showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.isMinimized());
    bringWindowToFront(&window);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    window.hide();
    bringWindowToFront(&window);
    EXPECT_TRUE(window.isVisible());
}

// A window whose content compresses keeps its minimum where the screen has room for it; on the usual laptop
// and desktop screens at the usual scales (their areas in logical pixels) the minimum, the frame it makes and
// the default size fitted with it lie inside the screen.
TEST(WindowFit, TheMinimumAndTheDefaultSizeFitEveryScreenAtEveryScale)
{
    const QSize minimum(900, 620);
    const QSize wanted(1120, 760);
    const QMargins decorations(4, 32, 4, 4);
    const struct {
        const char* name;
        QRect area;
        QSize expectedMinimum;
    } rows[] = {
        { "1920x1080 at 1", QRect(0, 0, 1920, 1080), QSize(900, 620) },
        { "1920x1080 at 2", QRect(0, 0, 960, 540), QSize(900, 504) },
        { "1366x768 at 1", QRect(0, 0, 1366, 768), QSize(900, 620) },
        { "1366x768 at 1.25", QRect(0, 0, 1093, 614), QSize(900, 578) },
        { "1366x768 at 1.5", QRect(0, 0, 911, 512), QSize(900, 476) },
        { "1366x768 at 2", QRect(0, 0, 683, 384), QSize(675, 348) },
        { "a panel on top", QRect(0, 28, 1366, 740), QSize(900, 620) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QSize bounded = WindowFit::minimumWithin(minimum, row.area, decorations);
        EXPECT_EQ(bounded, row.expectedMinimum);
        const QRect content = WindowFit::centredContent(wanted.expandedTo(bounded), row.area, decorations);
        EXPECT_TRUE(row.area.contains(content.marginsAdded(decorations)));
        EXPECT_GE(content.width(), bounded.width());
        EXPECT_GE(content.height(), bounded.height());
    }
}

} // namespace

// A notice over another application's window moves beside it, inside the screen; with no room beside it, to where
// it covers the least of it.
TEST(WindowFit, AFrameStandsClearOfTheWindowInFront)
{
    const QRect area(0, 0, 1000, 800);
    struct Case {
        const char* what;
        QRect frame;
        QRect avoid;
        qint64 coveredAtMost;
    };
    const Case cases[] = {
        { "already clear: stays", QRect(10, 10, 200, 100), QRect(400, 300, 200, 200), 0 },
        { "centred over a small window", QRect(400, 350, 200, 100), QRect(350, 300, 300, 200), 0 },
        { "only room above", QRect(300, 500, 400, 150), QRect(0, 200, 1000, 600), 0 },
        { "no room anywhere: the least", QRect(350, 300, 300, 200), QRect(50, 50, 900, 700), 300 * 150 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = WindowFit::frameClearOf(c.frame, c.avoid, area);
        EXPECT_EQ(placed.size(), c.frame.size());
        EXPECT_TRUE(area.contains(placed));
        const QRect part = placed.intersected(c.avoid);
        EXPECT_LE(qint64(part.width()) * part.height(), c.coveredAtMost);
        if (!c.frame.intersects(c.avoid))
            EXPECT_EQ(placed, c.frame);
    }
}

// A notice over a window of ours that leaves no room beside it (a small screen the window nearly fills) stands
// where it covers none of that window's controls, then as few of its words as may be; where every place covers
// some controls, it covers the least of them.
TEST(WindowFit, WithNoRoomBesideAFrameCoversNoneOfTheWindowsControls)
{
    // The onboarding on 1366 × 768: all but 76 px of the width, its sign-up button, link and words on the left, a
    // picture on the right.
    const QRect area(0, 0, 1366, 768);
    const QRect window(76, 0, 1214, 768);
    const WindowFit::Contents signUp { { QRect(134, 426, 378, 50), QRect(134, 580, 376, 30) },
        { QRect(132, 250, 200, 36), QRect(134, 310, 380, 50), QRect(134, 370, 400, 24), QRect(134, 490, 380, 50) } };
    const QRect notice(1, 289, 442, 187);
    struct Case {
        const char* what;
        QRect frame;
        QRect avoid;
        WindowFit::Contents contents;
        qint64 controlsCoveredAtMost;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        // Nearest to where it stood among the places that cover no words and the least of the window: along the
        // screen's left edge, above the logo.
        { "over the sign-up button: off it and the words", notice, window, signUp, 0, QRect(0, 63, 442, 187) },
        // Words down the whole left: the screen's right edge, over the picture.
        { "no room left of the words: over the picture", notice, window,
            { signUp.controls, signUp.words + QList<QRect> { QRect(132, 0, 400, 250) } }, 0,
            QRect(924, 289, 442, 187) },
        { "room beside: beside", QRect(500, 300, 200, 100), QRect(300, 200, 400, 300), signUp, 0,
            QRect(700, 300, 200, 100) },
        { "over neither: stays", QRect(800, 100, 442, 187), window, signUp, 0, QRect(800, 100, 442, 187) },
        { "controls everywhere: the least", QRect(300, 300, 400, 200), area,
            { { QRect(0, 0, 683, 768), QRect(683, 0, 683, 700) }, {} }, 400 * 132, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = WindowFit::frameClearOf(c.frame, c.avoid, c.contents, area);
        EXPECT_EQ(placed.size(), c.frame.size());
        EXPECT_TRUE(area.contains(placed));
        qint64 covered = 0;
        for (const QRect& control : c.contents.controls) {
            const QRect part = placed.intersected(control);
            covered += qint64(part.width()) * part.height();
        }
        EXPECT_LE(covered, c.controlsCoveredAtMost);
        if (c.expected)
            EXPECT_EQ(placed, *c.expected);
    }
}
