/*
 * Drives a whole DictationOverlay through rest, hover, dictation, failure, dragging and a card in
 * its place, with a fake desktop, a fake notched screen and a manual clock. Tests call the
 * overlay's or the bar view's methods, move time with settle() and then compare visible panels and
 * their frames. Settings go through a UserDefaults store that the overlay reads, and a finished
 * drag writes back to it. Screen coordinates have y growing upwards, so a bar at the bottom has a
 * small y. Animations and timeouts advance only with the clock, so a state between two settle()
 * calls can be checked exactly.
 */
#include "core/SettingsKeys.h"
#include "overlay/BarPlaceCard.h"
#include "overlay/DictationOverlay.h"
#include "overlay/DragTargetsOverlay.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/PillOverlayView.h"
#include "overlay/RestingMorphView.h"

#include "platform/UserDefaults.h"
#include "uikit/KeptClearPanels.h"
#include "support/FakeNotchedScreen.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
class FakeOverlayDesktop final : public OverlayDesktop {
public:
    QList<Screen> list;
    // Outside both test screens, so the pointer hovers over nothing until a test moves it.
    QPointF mouse { 5000, 5000 };
    QList<Screen> screens() const override { return list; }
    QPointF pointer() const override { return mouse; }
};

// The two numbers only have to differ; the side screen's number is what a drag onto it must store.
constexpr qint64 mainNumber = 11;
constexpr qint64 sideNumber = 22;

class DictationOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        // The main screen comes first, and its visible frame is 25 shorter at the top. The side
        // screen joins it at x = 1440 and is visible in full. The list has to be filled before the
        // overlay is activated and places its bar.
        desktop->list = {
            { { QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875) }, mainNumber },
            { { QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1080) }, sideNumber },
        };
        overlay = std::make_unique<DictationOverlay>(UserDefaults::standard(), screens, desktop, clock, clock);
    }
    void TearDown() override
    {
        // The overlay goes first, then events still queued are delivered, and only then is the
        // store emptied, so clearing the settings does not reach a live overlay.
        overlay.reset();
        QCoreApplication::processEvents();
        UserDefaults::standard().removeAll();
    }
    void settle(std::chrono::milliseconds by = 400ms)
    {
        // Time moves first, so that events posted by timers that fall due are delivered by the
        // call that follows.
        clock.advance(by);
        QCoreApplication::processEvents();
    }

    // Declared before the overlay, so it is destroyed after it; the overlay is built on this
    // clock.
    ManualClock clock;
    std::shared_ptr<FakeOverlayDesktop> desktop = std::make_shared<FakeOverlayDesktop>();
    // No notched screen unless a case gives one.
    std::shared_ptr<FakeNotchedScreen> screens = std::make_shared<FakeNotchedScreen>();
    std::unique_ptr<DictationOverlay> overlay;
};
} // namespace

TEST_F(DictationOverlayTest, RestsAtTheBottomCentreOfTheMainScreen)
{
    overlay->activate();
    ASSERT_TRUE(overlay->restingVisible());
    // Centred on the main screen: (1440 - 52) / 2 = 694. The panel's 16 rows from 22 to 38 have
    // their middle at 30.
    EXPECT_EQ(*overlay->restingFrame(), QRectF(694, 22, 52, 16));
    EXPECT_EQ(overlay->restingPosition(), QStringLiteral("bottom"));
    EXPECT_FALSE(overlay->pillVisible());
    EXPECT_EQ(DictationOverlay::current(), overlay.get());
    // The windows the program places keep clear of the bar at rest, and only while it shows.
    ASSERT_NE(overlay->restingPanel(), nullptr);
    EXPECT_TRUE(KeptClearPanels::shownFrames().contains(overlay->restingPanel()->frameGeometry()));
    overlay->restingPanel()->hide();
    EXPECT_FALSE(KeptClearPanels::shownFrames().contains(overlay->restingPanel()->frameGeometry()));
}

// The bar follows the store it was given, not the standard one: its edge and the dictation switch are read there,
// and a drag's new place is stored there.
TEST_F(DictationOverlayTest, TheBarReadsAndStoresItsPlaceInTheStoreItWasGiven)
{
    QTemporaryDir folder;
    UserDefaults own(folder.filePath(QStringLiteral("defaults.json")));
    // The two stores disagree about the edge, and the standard one has dictation switched off, so
    // a read from the wrong store would show at once.
    writeSetting(own, SettingsKeys::overlayPosition, QStringLiteral("left"));
    writeSetting(UserDefaults::standard(), SettingsKeys::overlayPosition, QStringLiteral("right"));
    writeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled, false);
    overlay = std::make_unique<DictationOverlay>(own, screens, desktop, clock, clock);
    overlay->activate();
    settle();
    ASSERT_TRUE(overlay->restingVisible()) << "the switch is on in the given store";
    EXPECT_EQ(overlay->restingPosition(), QStringLiteral("left"));
    EXPECT_EQ(overlay->restingFrame()->left(), 0);

    RestingMorphView* view = overlay->restingView();
    desktop->mouse = overlay->restingFrame()->center();
    view->pressed(desktop->mouse);
    // This is 30 to the right of the side screen's left edge, so the drop keeps the edge "left"
    // and changes the screen. The stored screen number is therefore what shows where the drag was
    // written.
    desktop->mouse = QPointF(1470, 600);
    view->dragged(desktop->mouse);
    view->released();
    settle();
    EXPECT_EQ(own.integerValue(SettingsKeys::overlayScreen.name()), sideNumber);
    EXPECT_EQ(own.stringValue(SettingsKeys::overlayPosition.name()), QStringLiteral("left"));
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::overlayScreen.name()));
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::overlayPosition.name()), QStringLiteral("right"));
    // The store and its folder are locals that end before TearDown runs, so the overlay using them
    // has to go here.
    overlay.reset();
}

TEST_F(DictationOverlayTest, HoverExpandsAndCollapsesAndFirstExpandFiresOnce)
{
    int firstExpand = 0;
    QObject::connect(overlay.get(), &DictationOverlay::firstExpanded, [&] { ++firstExpand; });
    overlay->activate();
    // The fake pointer has to be over the bar as well, because hovering goes on being checked
    // against the pointer's position after the enter call.
    desktop->mouse = overlay->restingFrame()->center();
    overlay->hoverEntered();
    settle(300ms);
    EXPECT_DOUBLE_EQ(overlay->morphT(), 1);
    EXPECT_GT(overlay->restingFrame()->width(), 100) << "grown into the labelled button";
    EXPECT_DOUBLE_EQ(overlay->restingView()->progress(), 1);

    // No leave call is made: moving the pointer away is enough, since the hover poll notices it
    // within 100 ms, stops itself and sends the morph back to 0.
    desktop->mouse = QPointF(100, 700);
    settle(100ms);
    EXPECT_FALSE(overlay->hoverPollRunning());
    EXPECT_DOUBLE_EQ(overlay->morphTarget(), 0);
    settle(250ms);
    EXPECT_DOUBLE_EQ(overlay->morphT(), 0);
    EXPECT_EQ(*overlay->restingFrame(), QRectF(694, 22, 52, 16));

    overlay->hoverEntered();
    settle(300ms);
    // The signal marks the first expansion in the overlay's life, so the second hover adds
    // nothing.
    EXPECT_EQ(firstExpand, 1);
}

TEST_F(DictationOverlayTest, DictationMorphsIntoThePillAndBack)
{
    overlay->activate();
    // The morph runs in the bar's own panel, and only at its end does the pill's panel take over.
    // That is why the bar is still the visible one right after this call.
    overlay->showDictating();
    EXPECT_TRUE(overlay->dictating());
    EXPECT_TRUE(overlay->dictationMorph());
    EXPECT_TRUE(overlay->restingVisible()) << "the bar becomes the pill in place first";
    EXPECT_FALSE(overlay->pillVisible());
    settle(250ms);
    EXPECT_TRUE(overlay->pillVisible());
    EXPECT_FALSE(overlay->restingVisible());
    EXPECT_FALSE(overlay->dictationMorph());
    // The pill is centred at (1440 - 70) / 2 = 685 and stands 12 above the bottom edge.
    EXPECT_EQ(*overlay->pillFrame(), QRectF(685, 12, 70, 28));
    EXPECT_TRUE(overlay->pillView()->isRunning());

    // Ends the dictation. The panels swap at once, and the bar's panel then shrinks from the
    // pill's size back to rest.
    overlay->overlayRefresh();
    EXPECT_FALSE(overlay->dictating());
    EXPECT_TRUE(overlay->dictationMorph());
    EXPECT_TRUE(overlay->restingVisible());
    EXPECT_FALSE(overlay->pillVisible());
    EXPECT_FALSE(overlay->pillView()->isRunning());
    settle(250ms);
    EXPECT_FALSE(overlay->dictationMorph());
    EXPECT_DOUBLE_EQ(overlay->morphT(), 0);
    EXPECT_EQ(*overlay->restingFrame(), QRectF(694, 22, 52, 16));
}

// A failed dictation leaves the pill up with a cross where the bar is, whether it failed after its recording (the
// refresh comes first) or before one started (the refresh follows the failure); the pill shrinks back into the
// bar when its time is up, and a new dictation takes it over.
TEST_F(DictationOverlayTest, AFailedDictationShowsACrossOnThePillThenTheBarAgain)
{
    struct Row {
        const char* name;
        bool recorded;
    };
    for (const Row& row : { Row { "after its recording", true }, Row { "before a recording started", false } }) {
        SCOPED_TRACE(row.name);
        // A fresh overlay for each row, so the second one does not start from the first one's pill
        // or timers.
        overlay = std::make_unique<DictationOverlay>(UserDefaults::standard(), screens, desktop, clock, clock);
        overlay->activate();
        if (row.recorded) {
            overlay->showDictating();
            settle(250ms);
            // No time passes between this and the failure, so the failure arrives while the pill
            // is already shrinking back and has to bring it up again.
            overlay->overlayRefresh();
        }
        overlay->showFailure();
        if (!row.recorded)
            overlay->overlayRefresh();
        settle(250ms);
        EXPECT_TRUE(overlay->failureShown());
        EXPECT_TRUE(overlay->pillVisible());
        EXPECT_FALSE(overlay->restingVisible());
        EXPECT_EQ(*overlay->pillFrame(), QRectF(685, 12, 70, 28));
        EXPECT_TRUE(overlay->pillView()->failed());
        const PillLook::Render render = overlay->pillView()->nextFrame();
        EXPECT_EQ(render.mark.size(), 2);
        EXPECT_TRUE(render.bars.isEmpty());

        // With the 250 ms above, the cross has ended by 3750 ms after the failure. The shrinking
        // back needs time of its own, which the next settle gives.
        settle(3500ms);
        EXPECT_FALSE(overlay->failureShown());
        EXPECT_FALSE(overlay->pillView()->failed());
        settle(250ms);
        EXPECT_FALSE(overlay->pillVisible());
        EXPECT_TRUE(overlay->restingVisible());
        EXPECT_EQ(*overlay->restingFrame(), QRectF(694, 22, 52, 16));
    }

    // The overlay of the last row is back at rest here. The new dictation comes before the cross
    // has timed out, and clears it without any time passing.
    overlay->showFailure();
    ASSERT_TRUE(overlay->failureShown());
    overlay->showDictating();
    EXPECT_FALSE(overlay->failureShown());
    EXPECT_FALSE(overlay->pillView()->failed());
    EXPECT_TRUE(overlay->pillView()->isRunning());
}

// No cross over a dictation that is running (an older run's failure), nor where the user wants no bar.
TEST_F(DictationOverlayTest, NoFailureCrossOverARunningDictationOrWithoutTheBar)
{
    overlay->activate();
    overlay->showDictating();
    settle(250ms);
    overlay->showFailure();
    EXPECT_FALSE(overlay->failureShown());
    EXPECT_FALSE(overlay->pillView()->failed());
    // The dictation has to end first; otherwise the refusal below could be due to the running
    // dictation and not to the hidden bar.
    overlay->overlayRefresh();
    settle(250ms);

    writeSetting(UserDefaults::standard(), SettingsKeys::overlayEnabled, false);
    overlay->showFailure();
    EXPECT_FALSE(overlay->failureShown());
    EXPECT_FALSE(overlay->pillVisible());
}

// With no bar to grow from or shrink into, both changes skip the morph, so no time has to pass
// between the steps of this test.
TEST_F(DictationOverlayTest, HiddenBarShowsThePillAtOnce)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::overlayEnabled, false);
    overlay->activate();
    EXPECT_FALSE(overlay->restingVisible());
    overlay->showDictating();
    EXPECT_FALSE(overlay->dictationMorph());
    EXPECT_TRUE(overlay->pillVisible());
    overlay->overlayRefresh();
    EXPECT_FALSE(overlay->pillVisible());
    EXPECT_FALSE(overlay->restingVisible());
}

// The notch is the home only where the user chose it and the overlay's screens have a notch: only then does the bar
// stay away.
TEST_F(DictationOverlayTest, TheBarStaysAwayOnlyWhereTheChosenNotchExists)
{
    const struct {
        const char* name;
        const char* home;
        bool notched;
        bool bar;
    } rows[] = {
        { "bar home", "bar", false, true },
        { "bar home on a notched screen", "bar", true, true },
        { "notch chosen, no notched screen", "notch", false, true },
        { "notch home", "notch", true, false },
    };
    // Setting and screen are written before each new overlay is built, so every row starts in its
    // own combination and does not test a live switch.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QString::fromLatin1(row.home));
        screens->setPresent(row.notched);
        overlay = std::make_unique<DictationOverlay>(UserDefaults::standard(), screens, desktop, clock, clock);
        overlay->activate();
        EXPECT_EQ(overlay->notchIsHome(), !row.bar);
        EXPECT_EQ(overlay->restingVisible(), row.bar);
    }
}

TEST_F(DictationOverlayTest, SettingsFollowLiveButNotDuringADictation)
{
    overlay->activate();
    overlay->showDictating();
    settle();
    // A move during dictation would pull the pill away from under the user, so the new edge waits
    // until the dictation ends and the bar is placed again.
    writeSetting(UserDefaults::standard(), SettingsKeys::overlayPosition, QStringLiteral("top"));
    settle();
    EXPECT_EQ(overlay->restingPosition(), QStringLiteral("bottom"));
    EXPECT_TRUE(overlay->pillVisible());
    overlay->overlayRefresh();
    settle();
    EXPECT_EQ(overlay->restingPosition(), QStringLiteral("top"));
    // The top bar has its middle 30 below the visible frame's top: 875 - 30 = 845, so the 16 high
    // panel starts at 837.
    EXPECT_EQ(*overlay->restingFrame(), QRectF(694, 837, 52, 16));

    writeSetting(UserDefaults::standard(), SettingsKeys::overlayScale, 1.5);
    writeSetting(UserDefaults::standard(), SettingsKeys::overlayPosition, QStringLiteral("left"));
    settle();
    overlay->showDictating();
    settle();
    // At a side the pill stands up: 70 x 28 at scale 1.5 is 105 x 42, turned to 42 x 105. It is 12
    // from the edge and centred in the visible height, 437.5 - 52.5 = 385. The view turns its
    // drawing by 90 degrees to match.
    EXPECT_EQ(*overlay->pillFrame(), QRectF(12, 385, 42, 105));
    EXPECT_EQ(overlay->pillView()->rotation(), 90);
    overlay->overlayRefresh();
    settle();

    writeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled, false);
    settle();
    EXPECT_FALSE(overlay->restingVisible());
}

TEST_F(DictationOverlayTest, ThinkingWordsSurviveOnlyTheWritingPhase)
{
    overlay->activate();
    overlay->showDictating();
    const QDateTime start = clock.now();
    // The count is set before the phase, and entering the writing phase must keep it. Both views
    // receive it, since either the bar's panel or the pill's can be showing during the morph.
    overlay->setThinkingWords(3);
    overlay->setThinking(CaretIndicatorPhase::writing, start);
    EXPECT_EQ(overlay->pillView()->thinkingWords(), 3);
    EXPECT_EQ(overlay->restingView()->thinkingWords(), 3);
    overlay->setThinking(CaretIndicatorPhase::listening, start);
    EXPECT_EQ(overlay->pillView()->thinkingWords(), std::nullopt);
    EXPECT_EQ(overlay->restingView()->thinkingWords(), std::nullopt);
    EXPECT_EQ(overlay->pillView()->thinkingPhase(), CaretIndicatorPhase::listening);
    // The end of the dictation clears the phase as well, so the next one starts without an old
    // label.
    overlay->overlayRefresh();
    EXPECT_EQ(overlay->pillView()->thinkingPhase(), std::nullopt);
}

TEST_F(DictationOverlayTest, SmallMovementIsAClickAndWritesNothing)
{
    int dictate = 0;
    QObject::connect(overlay.get(), &DictationOverlay::dictateRequested, [&] { ++dictate; });
    overlay->activate();
    RestingMorphView* view = overlay->restingView();
    view->pressed(QPointF(720, 30));
    // A movement of (2, 2) is about 2.8 long, too short to count as a drag, so the release counts
    // as a click and asks for a dictation.
    view->dragged(QPointF(722, 32)); // 2.8 pt
    view->released();
    EXPECT_EQ(dictate, 1);
    EXPECT_FALSE(overlay->freeDragging());
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::overlayPosition.name()));
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::overlayScreen.name()));
}

TEST_F(DictationOverlayTest, DragShowsVeilsAndSnapsToTheScreenUnderThePointer)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::overlayScale, 1.25);
    int dictate = 0;
    QObject::connect(overlay.get(), &DictationOverlay::dictateRequested, [&] { ++dictate; });
    overlay->activate();
    RestingMorphView* view = overlay->restingView();
    // Taken before the drag starts, so the log checks below see only lines written by this drag.
    const LogMark mark;
    desktop->mouse = QPointF(720, 30);
    view->pressed(desktop->mouse);
    // Ten points of movement are enough to turn the press into a free drag. The bar then becomes a
    // square badge centred on the pointer.
    desktop->mouse = QPointF(720, 40);
    view->dragged(desktop->mouse);
    ASSERT_TRUE(overlay->freeDragging());
    EXPECT_TRUE(view->dragBadge());
    EXPECT_EQ(overlay->restingFrame()->size(), QSizeF(78, 78));
    EXPECT_EQ(overlay->restingFrame()->center(), QPointF(720, 40));
    ASSERT_NE(overlay->dragTargets(), nullptr);
    // One veil per screen, in the order of the desktop's list; the openings show only on the
    // screen under the pointer.
    ASSERT_EQ(overlay->dragTargets()->views().size(), 2);
    EXPECT_TRUE(overlay->dragTargets()->views()[0]->showsTargets);
    EXPECT_FALSE(overlay->dragTargets()->views()[1]->showsTargets);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("drag-targets: velo su 2 schermi, nearest=bottom")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("overlay-drag: begin freeDrag from edge=bottom")));

    // Onto the second screen, near its left edge: the openings move with the pointer.
    desktop->mouse = QPointF(1470, 600);
    view->dragged(desktop->mouse);
    EXPECT_EQ(overlay->restingFrame()->center(), QPointF(1470, 600));
    EXPECT_FALSE(overlay->dragTargets()->views()[0]->showsTargets);
    EXPECT_TRUE(overlay->dragTargets()->views()[1]->showsTargets);
    EXPECT_EQ(overlay->dragTargets()->views()[1]->nearest, QStringLiteral("left"));
    view->released();
    settle();
    // A press that became a drag must not also count as a click when it is released.
    EXPECT_EQ(dictate, 0);
    EXPECT_FALSE(overlay->freeDragging());
    EXPECT_FALSE(view->dragBadge());
    EXPECT_EQ(overlay->dragTargets(), nullptr);
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::overlayPosition.name()), QStringLiteral("left"));
    EXPECT_EQ(UserDefaults::standard().integerValue(SettingsKeys::overlayScreen.name()), sideNumber);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("overlay-drag: commit edge=left \u2192 overlayPosition")));
    EXPECT_EQ(overlay->restingFrame()->left(), 1440) << "the bar rests at the second screen's left edge";

    // The pill has to follow the bar to its new screen, not open on the main one.
    overlay->showDictating();
    settle();
    EXPECT_TRUE(QRectF(1440, 0, 1920, 1080).contains(*overlay->pillFrame()));
}

TEST_F(DictationOverlayTest, DictationStartEndsADrag)
{
    overlay->activate();
    RestingMorphView* view = overlay->restingView();
    view->pressed(QPointF(720, 30));
    view->dragged(QPointF(720, 60));
    ASSERT_TRUE(overlay->freeDragging());
    // The mouse button is still down here: no release has been sent. Starting the dictation has to
    // take down the veils and the badge by itself.
    overlay->showDictating();
    EXPECT_FALSE(overlay->freeDragging());
    EXPECT_EQ(overlay->dragTargets(), nullptr);
    EXPECT_FALSE(view->dragBadge());
}

TEST_F(DictationOverlayTest, DisconnectedScreenFallsBackToTheMainOne)
{
    // Matches neither 11 nor 22, like a stored screen that is no longer connected.
    writeSetting(UserDefaults::standard(), SettingsKeys::overlayScreen, 999);
    overlay->activate();
    EXPECT_EQ(*overlay->restingFrame(), QRectF(694, 22, 52, 16));
    // Emptied while the overlay is active, so the next placement finds no main screen to fall back
    // to either. The dictation state must still change.
    desktop->list.clear();
    overlay->showDictating();
    settle();
    EXPECT_TRUE(overlay->dictating()) << "without screens nothing is placed, nothing breaks";
}

TEST_F(DictationOverlayTest, CardTakesTheBarsPlaceAndGivesItBack)
{
    // The card reads this flag by reference, so flipping it changes the answer of the card already
    // given to the overlay.
    bool cardUp = false;
    struct Card final : BarPlaceCard {
        explicit Card(const bool& up)
            : up(up)
        {
        }
        bool standsInBarsPlace() override { return up; }
        const bool& up;
    };
    overlay->setBarPlaceCard(std::make_shared<Card>(cardUp));
    overlay->activate();
    desktop->mouse = overlay->restingFrame()->center();
    overlay->hoverEntered();
    // Stops partway through the growth, so that settleBar() has a running morph to cut short.
    settle(100ms);
    EXPECT_GT(overlay->morphT(), 0);
    overlay->settleBar();
    EXPECT_DOUBLE_EQ(overlay->morphT(), 0);
    EXPECT_FALSE(overlay->morphRunning());
    EXPECT_EQ(overlay->barFrameForCard(QRectF()), QRectF(694, 22, 52, 16));
    // The card shares the bar's middle, 720 - 150 = 570, and its lower edge at 22.
    EXPECT_EQ(overlay->cardDestFrame(QSizeF(300, 100)), QRectF(570, 22, 300, 100));
    cardUp = true;
    overlay->hideBarForCard();
    EXPECT_FALSE(overlay->restingVisible());
    writeSetting(UserDefaults::standard(), SettingsKeys::restingBarOpacity, 0.5);
    settle();
    EXPECT_FALSE(overlay->restingVisible()) << "a settings change keeps the card's place";
    // Cleared before the bar is restored, since a card that still claims the place keeps the bar
    // hidden.
    cardUp = false;
    overlay->restoreBarAfterCard();
    EXPECT_TRUE(overlay->restingVisible());
}
