/*
 * Plays the overlay through its life on a manual clock: opening, phase changes, check, error,
 * texts, agent alerts and closing. Folding takes time, so isOpen() turns false when a close starts
 * while isPanelVisible() stays true until the fold ends; the tests look at both. Check, error and
 * text run timed chains that close the wings, and several tests start something new in the middle
 * to prove that an older chain no longer acts. The last one reaches the overlay through
 * NotchOverlayHome.
 */
#include "overlay/NonActivatingPanel.h"
#include "overlay/notch/NotchOverlay.h"
#include "overlay/notch/NotchOverlayHome.h"

#include "NotchTestRoles.h"
#include "NotchTestScreens.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

// The overlay keeps using the clock, so the clock is declared first and destroyed last.
struct NotchFixture : ::testing::Test, NotchTestRoles {
    ManualClock clock;
    std::unique_ptr<NotchOverlay> overlay;

    NotchFixture()
    {
        screens = { notchedLaptop() };
        overlay = std::make_unique<NotchOverlay>(UserDefaults::standard(), roles(), clock, clock);
    }

    // Frames come every 16 ms of the manual clock.
    void run(std::chrono::milliseconds span) { clock.advance(span); }
    [[nodiscard]] bool visible() const { return overlay->isPanelVisible(); }
    // The frame is relative to the panel, not the screen. It needs a view, so call it after
    // something has opened.
    [[nodiscard]] QRectF wings() const { return overlay->view()->wingsFrame; }
};

NotchText greeting(const QString& text)
{
    return { text, QFont(), Qt::white };
}
} // namespace

TEST_F(NotchFixture, OpenSwitchesPhaseInPlaceAndCloses)
{
    const LogMark mark;
    overlay->open(NotchPhase::listening);
    EXPECT_EQ(sounds, QStringList { "notch-aperta" });
    ASSERT_TRUE(visible());
    EXPECT_EQ(overlay->activePanelFrame(), QRectF(615.5, 950, 281, 32));
    // The panel already has its full size and the wings grow inside it: the notch begins at 663.5
    // - 615.5 = 48.
    EXPECT_EQ(wings(), QRectF(48, 0, 185, 32)) << "starts folded into the notch";
    EXPECT_FALSE(mark.linesWith(QStringLiteral("NOTCH apre: notch=185x32 espansa=(616,950 281x32)")).isEmpty());
    run(500ms);
    EXPECT_EQ(wings(), QRectF(0, 0, 281, 32));

    overlay->open(NotchPhase::writing);
    // An open while already open changes the phase alone: the wings stay at full width and the
    // sound count stays at 1.
    EXPECT_EQ(sounds.size(), 1) << "no second sound";
    EXPECT_EQ(overlay->view()->phase, NotchPhase::writing);
    EXPECT_EQ(wings(), QRectF(0, 0, 281, 32)) << "no movement";

    overlay->close();
    run(200ms);
    EXPECT_TRUE(visible()) << "still folding";
    run(200ms);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(overlay->isOpen());
    EXPECT_FALSE(overlay->activePanelFrame());
}

TEST_F(NotchFixture, WithoutTheNotchHomeNothingOpens)
{
    home = false;
    overlay->open(NotchPhase::listening);
    // Not even a hidden panel is created, and the sound is left out too.
    EXPECT_FALSE(overlay->panel());
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(NotchFixture, CheckClosesByItselfAfterItsChain)
{
    overlay->showCheck();
    run(1400ms);
    EXPECT_TRUE(overlay->isOpen());
    EXPECT_NEAR(*overlay->view()->checkProgress, 1, 1e-9);
    // The clock is at 1.6 s, 0.09 s into the fold: closed for callers, still on screen.
    run(200ms); // 1.51 s: the close starts
    EXPECT_FALSE(overlay->isOpen());
    EXPECT_TRUE(visible());
    run(400ms);
    EXPECT_FALSE(visible());
}

TEST_F(NotchFixture, AnOlderCheckNeverClosesANewerDictation)
{
    overlay->showCheck();
    run(1000ms);
    overlay->open(NotchPhase::listening); // the next dictation starts while the check pops
    // Runs to 4 s, well past the 1.51 s at which the check would have closed the wings.
    run(3000ms);
    EXPECT_TRUE(overlay->isOpen());
    EXPECT_TRUE(visible());
    EXPECT_EQ(overlay->view()->phase, NotchPhase::listening);
}

TEST_F(NotchFixture, ASecondErrorRestartsTheCrossAndTheFirstChainStops)
{
    overlay->showError();
    run(1000ms);
    EXPECT_GT(*overlay->view()->errorProgress, 0);
    overlay->showError();
    EXPECT_EQ(*overlay->view()->errorProgress, 0) << "the second cross is drawn from 0";
    // The first chain would have closed 1.86 s after its call; the second closes 1.86 s after its own.
    run(1500ms);
    EXPECT_TRUE(overlay->isOpen());
    run(500ms);
    EXPECT_FALSE(overlay->isOpen());
}

TEST_F(NotchFixture, TextsFoldAfterTheirTimeUnlessHeld)
{
    int done = 0;
    overlay->showText(greeting(QStringLiteral("Choose your language")), false, [&] { ++done; });
    EXPECT_EQ(sounds, QStringList { "notch-testo" });
    ASSERT_TRUE(overlay->expandedFrame());
    EXPECT_EQ(overlay->expandedFrame()->y() + overlay->expandedFrame()->height(), 982) << "hangs from the top";
    // 2.0 s is just short of 0.6 + 1.5 = 2.1 s, so the text still stands and its callback has not
    // run.
    run(2000ms); // 0.6 s opening + 1.5 s
    EXPECT_TRUE(overlay->isOpen());
    EXPECT_EQ(done, 0);
    run(600ms);
    EXPECT_FALSE(overlay->isOpen());
    EXPECT_EQ(done, 1);

    overlay->showText(greeting(QStringLiteral("Held")), true);
    // The second argument holds the text: 5 s is far beyond the 2.1 s after which the first one
    // folded.
    run(5000ms);
    EXPECT_TRUE(overlay->isOpen());
    EXPECT_TRUE(overlay->view()->greeting);

    // A dictation over a held text adds the waveform; its close takes only the waveform away.
    overlay->open(NotchPhase::listening);
    EXPECT_TRUE(overlay->view()->waveInCard);
    overlay->close();
    EXPECT_FALSE(overlay->view()->waveInCard);
    EXPECT_TRUE(overlay->view()->greeting);
    EXPECT_TRUE(overlay->isOpen());

    // A text wider than the screen is clipped to the screen minus 40 pt.
    overlay->showText(greeting(QString(400, QLatin1Char('W'))), true);
    EXPECT_EQ(overlay->expandedFrame()->width(), 1512 - 40);
}

TEST_F(NotchFixture, AFrameRunWhoseViewWentAwayStillCompletes)
{
    int done = 0;
    overlay->showText(greeting(QStringLiteral("Hello")), false, [&] { ++done; });
    run(100ms);
    // The view goes in the middle of the opening run. The chain must go on without it, or the
    // callback would never come and the wings would count as open.
    delete overlay->view();
    run(3000ms);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(overlay->isOpen());
}

TEST_F(NotchFixture, HideNowLeavesNothingToReopen)
{
    overlay->showCheck();
    run(200ms);
    overlay->hideNow();
    EXPECT_FALSE(visible());
    // 3 s covers the rest of the check's chain, whose later steps must find nothing to show or
    // close.
    run(3000ms);
    EXPECT_FALSE(visible());
    EXPECT_FALSE(overlay->isOpen());
}

TEST_F(NotchFixture, AgentAlerts)
{
    int preempted = 0;
    QObject::connect(overlay.get(), &NotchOverlay::agentAlertPreempted, [&] { ++preempted; });
    overlay->open(NotchPhase::listening);
    // The caller has to look at the result: a refused alert is not kept for later.
    EXPECT_FALSE(overlay->showAgentAlert(NotchAlert::question, false)) << "refused while the user dictates";
    overlay->hideNow();

    const LogMark mark;
    // The second argument says the alert comes from the card, which skips the opening movement;
    // otherwise the wings would start folded at x 48.
    EXPECT_TRUE(overlay->showAgentAlert(NotchAlert::question, true));
    EXPECT_EQ(wings(), QRectF(0, 0, 281, 32)) << "from the card: full at once";
    EXPECT_FALSE(mark.linesWith(QStringLiteral("NOTCH avviso agente: question (dalla card)")).isEmpty());
    EXPECT_TRUE(overlay->showAgentAlert(NotchAlert::done, false));
    EXPECT_EQ(overlay->view()->agentAlert, NotchAlert::done) << "only the dot changes";
    run(900ms);
    EXPECT_GT(overlay->view()->alertTime, 0.8) << "the dot breathes";

    overlay->close();
    EXPECT_TRUE(overlay->isOpen()) << "close waits for the alert";

    // A dismiss followed at once by a new alert: the fold's end does nothing.
    overlay->dismissAgentAlert();
    EXPECT_TRUE(overlay->agentAlertClosing());
    run(100ms);
    EXPECT_TRUE(overlay->showAgentAlert(NotchAlert::permission, false));
    run(1000ms);
    EXPECT_TRUE(visible());
    EXPECT_EQ(overlay->agentAlert(), NotchAlert::permission);

    // A dictation removes the alert and tells the card.
    overlay->open(NotchPhase::listening);
    // The counter has run since the start of the test, so the refusal, the replaced alert and the
    // dismissal sent no signal.
    EXPECT_EQ(preempted, 1);
    EXPECT_FALSE(overlay->agentAlert());
}

TEST_F(NotchFixture, HoverExpansionIsOffByDefault)
{
    overlay->hoverExpand();
    EXPECT_FALSE(overlay->isHovering());
    EXPECT_FALSE(overlay->panel());
}

TEST_F(NotchFixture, TheHomeDrivesTheWingsThroughItsControl)
{
    NotchOverlayHome home(*overlay);
    home.open(NotchOverlayControl::Look::listening);
    home.open(NotchOverlayControl::Look::writing);
    EXPECT_EQ(overlay->phase(), NotchPhase::writing);
    EXPECT_FALSE(home.holdsGreeting());
    // A phase alone is no greeting; the held text makes holdsGreeting() true.
    overlay->showText(greeting(QStringLiteral("Held")), true);
    EXPECT_TRUE(home.holdsGreeting());
    home.clearText();
    // clearText() folds the text away over time, so the state is checked after 0.6 s.
    run(600ms);
    EXPECT_FALSE(home.holdsGreeting());
    EXPECT_FALSE(home.isHoverExpanded());
    home.hideNow();
    EXPECT_FALSE(visible());
}
