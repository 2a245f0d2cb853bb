#include "core/SettingsKeys.h"
#include "platform/DesktopFacilities.h"
#include "engines/EngineEnvironment.h"
#include "app/wiring/DesktopInjector.h"
#include "app/wiring/OverlayHomeControl.h"

#include "agent/hud/AgentHUDController.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/QVHintKind.h"
#include "agent/hud/SignedOutCard.h"
#include "app/shell/AgentObjects.h"
#include "app/wiring/HUDAgentCardStatus.h"
#include "core/Settings.h"
#include "dictation/DictationState.h"
#include "overlay/CaretIndicatorControl.h"
#include "overlay/DictationOverlay.h"
#include "overlay/NotchOverlayControl.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/PillOverlayView.h"
#include "overlay/RestingMorphView.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/notch/NotchOccupancy.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyTap.h"
#include "platform/UserDefaults.h"
#include "support/FakeBarReadiness.h"
#include "support/FakeNotchedScreen.h"
#include "support/FakeNotchBandReader.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// A desktop of one 1440x900 screen whose second rectangle is 25 lower in height. Heights are
// counted from the bottom edge: the notch rectangles used below, 868 plus 32, end at 900, the top
// of the screen.
class OneScreen final : public OverlayDesktop {
public:
    // Outside the screen, so that no hover starts until a case moves the pointer.
    QPointF at { 5000, 5000 };
    QList<Screen> screens() const override { return { { { QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875) }, 1 } }; }
    QPointF pointer() const override { return at; }
};

// A caret indicator that finds no caret when told so, with a transcript of what the home asked.
class FakeCaretIndicator final : public CaretIndicatorControl {
public:
    bool caretFound = true;
    bool showing = false;
    QStringList calls;
    // The result tells whether the indicator fell back: true when there is no caret. The signal
    // goes out inside the call, so the home hears of the fallback before it gets the return value.
    bool showListening() override
    {
        calls << QStringLiteral("listening");
        showing = true;
        if (!caretFound)
            Q_EMIT fellBack(CaretIndicatorPhase::listening, QDateTime::currentDateTime());
        return !caretFound;
    }
    // The writing phase has no return value, so a missing caret is told by the signal alone.
    void showWriting() override
    {
        calls << QStringLiteral("writing");
        if (!caretFound)
            Q_EMIT fellBack(CaretIndicatorPhase::writing, QDateTime::currentDateTime());
    }
    void hide() override
    {
        calls << QStringLiteral("hide");
        showing = false;
    }
    bool isShowing() const override { return showing; }
};

// The agent card controller as the program's start builds it, one for the cases (never released: its windows must
// not outlive the application).
const std::shared_ptr<AgentHUDController>& programsCard()
{
    // Built at the first call and kept through a heap pointer that is never deleted, so no static
    // destructor runs for it at exit.
    static const auto* objects = new std::shared_ptr<const AgentObjects>(
        AgentObjects::production(UserDefaults::standard(), makeDesktopInjector(DesktopFacilities::loaded()),
            DesktopFacilities::loaded(), std::make_shared<FakeNotchedScreen>(), EngineEnvironment::makeNull()));
    // The reference stays valid because the objects that own the controller are never freed.
    return (*objects)->hud;
}

// A signed-in, onboarded user with a speech model, and the program's agent card.
OverlayHomeControl::Roles readyHome()
{
    // The fake readiness follows the variables it is given rather than copying them: the fixture's
    // cases flip theirs after construction and expect the home to notice. These two must therefore
    // outlive the returned roles, hence static.
    static const bool yes = true;
    static const bool no = false;
    return { std::make_shared<FakeBarReadiness>(yes, yes, no), std::make_shared<HUDAgentCardStatus>(programsCard()) };
}

// Builds a fresh home and overlay for each case and counts the requests the home sends out. The
// readiness flags are plain members that a case may change at any moment; the home sees the new
// value the next time it asks.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before anything is built, so that the overlay and the home cannot read a setting
        // left by an earlier case.
        UserDefaults::standard().removeAll();
        overlay = std::make_shared<DictationOverlay>(
            UserDefaults::standard(), screens, std::make_shared<OneScreen>(), clock, clock);
        // The wings, the hot keys and the key tap are null versions here; cases that need to watch
        // the wings build their own home with a RecordingNotch.
        home = std::make_unique<OverlayHomeControl>(
            OverlayHomeControl::Roles { std::make_shared<FakeBarReadiness>(signedIn, hasModel, onboardingVisible),
                std::make_shared<HUDAgentCardStatus>(programsCard()) },
            overlay, caret, NotchOverlayControl::makeNull(), GlobalHotKeys::makeNull(), KeyTap::makeNull(),
            UserDefaults::standard(), clock, clock);
        QObject::connect(home.get(), &HomeControl::dictateRequested, [this] { ++dictations; });
        QObject::connect(home.get(), &HomeControl::firstExpanded, [this] { ++welcomes; });
    }
    void TearDown() override
    {
        // The home holds a share of the overlay, so it goes first; both go while the clock they
        // were built on still exists.
        home.reset();
        overlay.reset();
        // Events still queued are delivered now, before the settings are cleared, instead of in
        // the middle of the next case.
        QCoreApplication::processEvents();
        UserDefaults::standard().removeAll();
    }

    // Declared first and so destroyed last: the overlay and the home work on this very object, not
    // on a copy.
    ManualClock clock;
    // No notched screen unless a case gives one.
    std::shared_ptr<FakeNotchedScreen> screens = std::make_shared<FakeNotchedScreen>();
    std::shared_ptr<FakeCaretIndicator> caret = std::make_shared<FakeCaretIndicator>();
    std::shared_ptr<DictationOverlay> overlay;
    std::unique_ptr<OverlayHomeControl> home;
    bool signedIn = true;
    bool hasModel = true;
    bool onboardingVisible = false;
    int dictations = 0;
    int welcomes = 0;
};
} // namespace

// One ready row, then rows that each break a single condition. The same home serves them all, so
// the second row also proves that a bar already on screen is taken away, not merely never shown.
TEST_F(HomeTest, BarShowsOnlyForASignedInOnboardedUserWithAModel)
{
    struct Row {
        const char* name;
        bool signedIn;
        bool onboarded;
        bool hasModel;
        bool onboardingVisible;
        bool shows;
    };
    const Row rows[] = {
        { "ready", true, true, true, false, true },
        { "signed out", false, true, true, false, false },
        { "not onboarded", true, false, true, false, false },
        { "no speech model", true, true, false, false, false },
        { "onboarding on screen", true, true, true, true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        signedIn = row.signedIn;
        hasModel = row.hasModel;
        onboardingVisible = row.onboardingVisible;
        // The onboarding's completion is a stored setting, while the other three conditions come
        // through the readiness flags.
        writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, row.onboarded);
        home->activateOverlayIfReady();
        EXPECT_EQ(overlay->restingVisible(), row.shows);
    }
}

// With the onboarding visible, activateOverlayIfReady() would normally hide the bar, as the last
// row of the table above shows. The mark set by setOnboardingHomeActivated(true) must be in place
// before that call for the bar to survive it.
TEST_F(HomeTest, OnboardingThatDrivesTheHomeIsLeftAlone)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
    home->activateOverlayIfReady();
    ASSERT_TRUE(overlay->restingVisible());
    onboardingVisible = true;
    home->setOnboardingHomeActivated(true);
    home->activateOverlayIfReady();
    EXPECT_TRUE(overlay->restingVisible()) << "the onboarding shows the bar itself";
}

TEST_F(HomeTest, BarClickDictatesAndFirstExpansionAsksForTheWelcome)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
    home->activateOverlayIfReady();
    // A click is a press followed by a release; 720 is the middle of the 1440 wide screen.
    overlay->restingView()->pressed(QPointF(720, 30));
    overlay->restingView()->released();
    EXPECT_EQ(dictations, 1);
    overlay->hoverEntered();
    // The first hover gets 300 ms to open the bar. After the collapse the pointer enters again,
    // and the count of welcomes must still be 1.
    clock.advance(300ms);
    overlay->collapseHover();
    overlay->hoverEntered();
    EXPECT_EQ(welcomes, 1);
}

// Follows a whole delivered dictation, from recording through transcribing and typing to idle,
// with a caret that is found.
TEST_F(HomeTest, StatesDriveTheCaretIndicatorAndThePill)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
    home->activateOverlayIfReady();
    home->presentState(DictationState::recording);
    EXPECT_EQ(home->caretIndicatorPlace(), CaretIndicatorPlace::caret);
    home->showDictating();
    home->presentState(DictationState::transcribing);
    EXPECT_TRUE(overlay->pillView()->busy()) << "processing stills the waveform";
    home->presentState(DictationState::typing);
    home->presentState(DictationState::idle);
    // The list is compared whole, so order and repetition count. Two hides arrive in one
    // dictation: an indicator must accept being hidden when it is hidden already.
    EXPECT_EQ(caret->calls,
        QStringList({ QStringLiteral("listening"), QStringLiteral("writing"), QStringLiteral("hide"),
            QStringLiteral("hide") }));
    EXPECT_FALSE(lastCaretPoint().has_value());
}

// A failed dictation ends with the pill's cross on the bar home, not with the bar as after a delivery.
TEST_F(HomeTest, AFailedDictationLeavesTheCrossOnThePill)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
    home->activateOverlayIfReady();
    home->presentState(DictationState::recording);
    home->showDictating();
    clock.advance(std::chrono::milliseconds(400));
    QCoreApplication::processEvents();
    // The state is already idle and the overlay refreshed when the failure is reported, so the
    // cross has to come up from the idle look and keep the bar away.
    home->presentState(DictationState::idle);
    home->overlayRefresh();
    home->showDictationFailed();
    EXPECT_TRUE(overlay->failureShown());
    EXPECT_TRUE(overlay->pillVisible());
    EXPECT_TRUE(overlay->pillView()->failed());
    EXPECT_FALSE(overlay->restingVisible());
}

// The setting is off before the recording starts. The transcript must stay empty: neither the
// listening nor the writing phase may reach the indicator.
TEST_F(HomeTest, CaretIndicatorSwitchedOffShowsNothingAllDictation)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::caretIndicator, false);
    home->presentState(DictationState::recording);
    EXPECT_EQ(home->caretIndicatorPlace(), CaretIndicatorPlace::none);
    home->presentState(DictationState::transcribing);
    EXPECT_EQ(caret->calls, QStringList());
}

TEST_F(HomeTest, NoCaretHandsThePhaseToThePillAndTheBar)
{
    // Must be set before the recording state, because the fake announces the fallback from inside
    // showListening().
    caret->caretFound = false;
    writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
    home->activateOverlayIfReady();
    // The session's order: the state first, then the dictating look (which builds the first pill).
    home->presentState(DictationState::recording);
    EXPECT_EQ(home->caretIndicatorPlace(), CaretIndicatorPlace::pill);
    home->showDictating();
    // The fallback was announced before this pill existed, so the phase has to be kept and given
    // to the pill when it is built.
    EXPECT_EQ(overlay->pillView()->thinkingPhase(), CaretIndicatorPhase::listening);
    EXPECT_EQ(overlay->restingView()->thinkingPhase(), CaretIndicatorPhase::listening);
    // Words counted while listening carry over: the 4 sent here is still what the pill holds once
    // the phase has turned to writing.
    Q_EMIT caret->fallbackWordsChanged(4);
    home->presentState(DictationState::transcribing);
    EXPECT_EQ(overlay->pillView()->thinkingPhase(), CaretIndicatorPhase::writing);
    EXPECT_EQ(overlay->pillView()->thinkingWords(), 4);
}

// The ready card waits 500 ms and is marked as shown in the settings, so a request that could not
// be met must not use up its one showing.
TEST_F(HomeTest, ReadyCardOnceAndTestHintAfterHalfASecond)
{
    // No usable speech model (its download failed): no "ready", and the card is still owed.
    hasModel = false;
    home->showReadyCard();
    // Twice the card's delay, so that its absence is a refusal and not a card still on its way.
    clock.advance(1s);
    EXPECT_EQ(home->hintCard(), nullptr);
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKeys::readyCardShown.name()));

    hasModel = true;
    home->showReadyCard();
    // 400 ms is too early and the next 100 ms complete the 500, which pins the delay from both
    // sides.
    clock.advance(400ms);
    EXPECT_EQ(home->hintCard(), nullptr);
    clock.advance(100ms);
    ASSERT_NE(home->hintCard(), nullptr);
    EXPECT_EQ(home->hintCard()->kind(), QVHintKind::pronto());
    EXPECT_TRUE(home->isHintCardVisible());
    home->dismissHintCard();
    EXPECT_FALSE(home->isHintCardVisible());
    // The card object remains after a dismissal, so from here on visibility is checked and not the
    // pointer.
    home->showReadyCard();
    clock.advance(1s);
    EXPECT_FALSE(home->isHintCardVisible()) << "once per installation";

    // The developer section's words: the signed-out card of an ended session, the welcome for any other.
    const struct {
        const char* word;
        QVHintKind kind;
    } tests[] = {
        { "disconnesso", QVHintKind::signedOut(true) },
        { "", QVHintKind::benvenuto() },
        { "pronto", QVHintKind::benvenuto() },
        { "benvenuto", QVHintKind::benvenuto() },
    };
    // The test panel ignores the once per installation rule. Each word is asked for without
    // dismissing the card before it, so the new kind has to replace the old one.
    for (const auto& test : tests) {
        SCOPED_TRACE(test.word);
        home->showTestHintPanel(QString::fromLatin1(test.word));
        clock.advance(500ms);
        ASSERT_NE(home->hintCard(), nullptr);
        EXPECT_EQ(home->hintCard()->kind(), test.kind);
    }
}

// The start gate's sign-in and welcome cards are the hint card beside the bar: a click signs in, a
// dictation closes it, and the bar it stood in for comes back only when it was showing.
TEST_F(HomeTest, SignInAndWelcomeCardsAreTheHintCard)
{
    signedIn = false;
    home->activateOverlayIfReady();
    int signIns = 0;
    // The callback belongs to this one card and runs when its sign-in action is handled.
    home->showSignInCard(true, [&] { ++signIns; });
    ASSERT_TRUE(home->isHintCardVisible());
    // The reference is used again for the welcome card and after the card has closed, so the home
    // must reuse this one object rather than build another.
    SignedOutCard& card = *home->hintCard();
    EXPECT_EQ(card.kind(), QVHintKind::signedOut(true));
    EXPECT_FALSE(card.countdownRunning()) << "the sign-in card stays until answered";
    // The identifier stands for a click on the card's sign-in button; handling it runs the
    // callback and closes the card.
    card.handleAction(QStringLiteral("hint.signin"));
    EXPECT_EQ(signIns, 1);
    EXPECT_FALSE(home->isHintCardVisible());
    EXPECT_FALSE(overlay->restingVisible()) << "a signed-out user has no bar to bring back";

    signedIn = true;
    writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
    home->activateOverlayIfReady();
    ASSERT_TRUE(overlay->restingVisible());
    home->showWelcomeCard();
    EXPECT_TRUE(home->isHintCardVisible());
    EXPECT_FALSE(overlay->restingVisible()) << "the card stands in the bar's place";
    // Unlike the sign-in card above, the welcome goes away by itself after a countdown.
    EXPECT_TRUE(card.countdownRunning());
    home->showDictating();
    EXPECT_FALSE(home->isHintCardVisible());
    // Closing clears the kind but keeps the object, so an empty kind means that no card is up.
    EXPECT_FALSE(card.kind().has_value());
}

// In the notch home the hint card hangs from the notch, unless another application's window occupies
// the notch band: then it sits at the bar like in the bar home.
TEST_F(HomeTest, TheHintCardKeepsOutOfANotchBandAnotherWindowOccupies)
{
    // The notch appears after the home was built, so the home has to ask the screens when it
    // places the card, not remember an answer from its construction.
    screens->setPresent(true);
    writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
    // The occupancy object is shared by the whole program. Its reader is saved here and put back
    // at the end, or later cases would go on reading this fake desktop.
    NotchOccupancy& band = NotchOccupancy::shared();
    const std::shared_ptr<NotchBandReader> before = band.reader();
    auto desktop = std::make_shared<FakeNotchBandReader>();
    desktop->notchBand = NotchBand { QRectF(620, 868, 200, 32), QRectF(0, 0, 1440, 900) };
    band.setReader(desktop);
    // Spans 560 to 880 across and 850 to 900 in height, so it covers the whole band of 620 to 820
    // by 868 to 900.
    const NotchWindowInfo player { QStringLiteral("Lettore"), 4242, 25, QRectF(560, 850, 320, 50), 1.0 };
    const struct {
        const char* name;
        std::vector<NotchWindowInfo> windows;
        bool underTheNotch;
    } rows[] = {
        { "free band", {}, true },
        { "occupied band", { player }, false },
        { "free again", {}, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        desktop->shown = row.windows;
        // The occupancy keeps its last answer; without this a row would be judged by the windows
        // of the row before.
        band.forgetCachedAnswer();
        home->showWelcomeCard();
        ASSERT_NE(home->hintCard(), nullptr);
        EXPECT_TRUE(home->isHintCardVisible());
        EXPECT_EQ(home->hintCard()->presenter().builtNotch(), row.underTheNotch);
        home->dismissHintCard();
        // Lets what the dismissal started run out before the next row shows its card.
        clock.advance(1s);
    }
    band.setReader(before);
}

// The onboarding's celebration flies from the bar: centred over it, its lower edge 20 px under the
// bar's top, in the screen's own coordinates.
TEST_F(HomeTest, ConfettiRiseFromTheBar)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
    home->activateOverlayIfReady();
    ASSERT_TRUE(overlay->restingVisible());
    home->showOnboardingConfetti();
    QWidget* panel = nullptr;
    // Found by object name among the program's top level windows; hidden ones are passed over, so
    // a leftover that was closed is not mistaken for this panel.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("onboarding-confetti") && widget->isVisible())
            panel = widget;
    ASSERT_NE(panel, nullptr);
    const QRect bar = overlay->restingPanel()->geometry();
    EXPECT_NEAR(panel->geometry().center().x(), bar.center().x(), 1);
    // QRect::bottom() is one less than top plus height, hence the + 1. With a bar top at 800 the
    // panel's lower edge must be at 820, give or take a pixel of rounding.
    EXPECT_NEAR(panel->geometry().bottom() + 1, bar.top() + 20, 1);
    // The panel is a window of its own that the fixture does not hold, so the case closes it.
    panel->close();
}

namespace {
// Wings whose panel shows, with a transcript of what the home asked.
class RecordingNotch final : public NotchOverlayControl {
public:
    bool visible = true;
    QStringList calls;
    void open(Look) override { calls << QStringLiteral("open"); }
    void close() override { calls << QStringLiteral("close"); }
    void hideNow() override
    {
        calls << QStringLiteral("hideNow");
        // The flag really drops, so a home that asks isPanelVisible() next finds the wings gone.
        visible = false;
    }
    bool isPanelVisible() const override { return visible; }
    void setHoverBoost(bool on) override { calls << (on ? QStringLiteral("boost") : QStringLiteral("unboost")); }
    bool isHoverExpanded() const override { return wings && wings->hovering; }
    void endHoverExpand() override
    {
        calls << QStringLiteral("endHoverExpand");
        if (wings)
            wings->open = wings->hovering = false;
    }
    bool holdsGreeting() const override { return false; }
    void clearText() override { }
    void showError() override { }
    // Kept as a flag and left out of the transcript, so the exact lists of calls below are not
    // disturbed by it.
    void setHoverMonitoring(bool on) override { monitoring = on; }
    bool isHoverMonitoring() const override { return monitoring; }
    bool monitoring = false;
    // Neither the text nor the completion callback is kept: a case that waited for the callback
    // would wait in vain.
    void showText(const NotchText&, std::function<void()>) override { calls << QStringLiteral("showText"); }
    void replaceText(const NotchText&, std::function<void()>) override { calls << QStringLiteral("replaceText"); }
    void showCheck() override { calls << QStringLiteral("showCheck"); }
    void closeIfIdle() override { calls << QStringLiteral("closeIfIdle"); }
    // The point is ignored: the wings are the same wherever the pointer is, and without a value
    // there is nothing to hover.
    std::optional<NotchHover::Wings> hoverWings(QPointF) const override { return wings; }
    // Requires wings to have been set by the case, because the optional is dereferenced directly.
    void hoverExpand() override
    {
        calls << QStringLiteral("hoverExpand");
        wings->open = wings->hovering = true;
        // The opened wings take the compact panel's own rectangle, so the area that keeps them
        // open does not grow.
        wings->expandedFrame = wings->compactPanel;
    }
    // Set by a case that tests hovering and empty in the others; open and hovering in it are
    // changed by the two hover calls above.
    std::optional<NotchHover::Wings> wings;
};
} // namespace

// Every settings change re-applies the notch hover; a home that is no longer the notch takes the wings
// away at once instead of leaving them open until the next dictation.
TEST(HomeSettings, ASwitchToTheBarHomeHidesTheWingsAtOnce)
{
    UserDefaults::standard().removeAll();
    ManualClock clock;
    auto notch = std::make_shared<RecordingNotch>();
    auto overlay = std::make_shared<DictationOverlay>(
        UserDefaults::standard(), std::make_shared<FakeNotchedScreen>(), std::make_shared<OneScreen>(), clock, clock);
    OverlayHomeControl home(readyHome(), overlay, CaretIndicatorControl::makeNull(), notch, GlobalHotKeys::makeNull(),
        KeyTap::makeNull(), UserDefaults::standard(), clock, clock);
    // The recording wings start out visible, so the switch to the bar finds something to hide.
    writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("bar"));
    home.applyNotchHover();
    EXPECT_EQ(notch->calls.count(QStringLiteral("hideNow")), 1);
    EXPECT_FALSE(notch->visible);
    // The first call left the panel invisible, so a second one must add no further hideNow.
    home.applyNotchHover();
    EXPECT_EQ(notch->calls.count(QStringLiteral("hideNow")), 1) << "hidden wings are left alone";
    UserDefaults::standard().removeAll();
}

// With the notch as home and hover expansion on, the pointer resting on the notch opens the wings and
// leaving them folds them away; switching the setting off stops watching the pointer.
TEST(HomeNotchHover, ThePointerOnTheNotchOpensTheWings)
{
    UserDefaults::standard().removeAll();
    // The program's one card controller may hold a connect question from an earlier case, which
    // keeps the wings closed: this case starts with none in front.
    programsCard()->reset();
    ASSERT_FALSE(programsCard()->connectPromptShown());
    writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
    writeSetting(UserDefaults::standard(), SettingsKeys::notchHoverExpand, true);
    ManualClock clock;
    auto desktop = std::make_shared<OneScreen>();
    auto notch = std::make_shared<RecordingNotch>();
    notch->visible = false;
    // A 200x32 notch inside a 223x40 panel: 11.5 wider on each side and 8 deeper, both centred on
    // 720 and ending at the screen's top, 900.
    notch->wings = NotchHover::Wings { QRectF(620, 868, 200, 32), QRectF(608.5, 860, 223, 40), std::nullopt };
    auto overlay = std::make_shared<DictationOverlay>(
        UserDefaults::standard(), std::make_shared<FakeNotchedScreen>(true), desktop, clock, clock);
    OverlayHomeControl home(readyHome(), overlay, CaretIndicatorControl::makeNull(), notch, GlobalHotKeys::makeNull(),
        KeyTap::makeNull(), UserDefaults::standard(), clock, clock);
    home.applyNotchHover();
    EXPECT_TRUE(notch->monitoring);
    // Time enough for several looks at the pointer, which is still at 5000, 5000.
    clock.advance(500ms);
    EXPECT_EQ(notch->calls, QStringList()) << "the pointer is far away";

    desktop->at = QPointF(720, 880);
    // After 100 ms on the notch the wings have opened but no boost has been asked for yet; that
    // comes within the next 50 ms.
    clock.advance(100ms);
    EXPECT_EQ(notch->calls, QStringList { QStringLiteral("hoverExpand") });
    clock.advance(50ms);
    EXPECT_TRUE(notch->calls.contains(QStringLiteral("boost"))) << notch->calls.join(u' ').toStdString();

    notch->calls.clear();
    // Same column but far below the panel, whose lower edge is at 860.
    desktop->at = QPointF(720, 400);
    clock.advance(50ms);
    // The order matters here: the boost is taken off before the wings are folded.
    EXPECT_EQ(notch->calls, (QStringList { QStringLiteral("unboost"), QStringLiteral("endHoverExpand") }));

    // A dictation in progress: the hover does not open the wings.
    notch->calls.clear();
    home.presentState(DictationState::recording);
    // Drops whatever the recording state itself asked of the wings, so that what follows comes
    // from the hover.
    notch->calls.clear();
    desktop->at = QPointF(720, 885);
    // Twice the 100 ms that opened the wings above, so a missing hoverExpand is a refusal and not
    // a delay.
    clock.advance(200ms);
    EXPECT_FALSE(notch->calls.contains(QStringLiteral("hoverExpand")));

    writeSetting(UserDefaults::standard(), SettingsKeys::notchHoverExpand, false);
    home.applyNotchHover();
    EXPECT_FALSE(notch->monitoring);
    UserDefaults::standard().removeAll();
}

// The onboarding's words reach the program's wings: a greeting shown once, a title held, the check,
// the microphone test's wave and its end.
TEST(HomeNotchOnboarding, TheWingsShowTheOnboarding)
{
    UserDefaults::standard().removeAll();
    ManualClock clock;
    auto notch = std::make_shared<RecordingNotch>();
    auto overlay = std::make_shared<DictationOverlay>(
        UserDefaults::standard(), std::make_shared<FakeNotchedScreen>(), std::make_shared<OneScreen>(), clock, clock);
    OverlayHomeControl home(readyHome(), overlay, CaretIndicatorControl::makeNull(), notch, GlobalHotKeys::makeNull(),
        KeyTap::makeNull(), UserDefaults::standard(), clock, clock);
    // The flag chooses the route: false, for the greeting, goes to replaceText, and true, for a
    // title that is held, goes to showText.
    home.showNotchText({ QStringLiteral("Buongiorno Ada"), QFont(), Qt::white }, false, nullptr);
    home.showNotchText({ QStringLiteral("Step two"), QFont(), Qt::white }, true, nullptr);
    home.showNotchCheck();
    home.setNotchLook(NotchOverlayControl::Look::listening);
    // No look ends the wave through closeIfIdle rather than close, which leaves it to the wings
    // whether they fold.
    home.setNotchLook(std::nullopt);
    EXPECT_EQ(notch->calls,
        (QStringList { QStringLiteral("replaceText"), QStringLiteral("showText"), QStringLiteral("showCheck"),
            QStringLiteral("open"), QStringLiteral("closeIfIdle") }));
}
