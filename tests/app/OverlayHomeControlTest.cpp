#include "app/OverlayHomeControl.h"

#include "agent/hud/QVHintKind.h"
#include "agent/hud/SignedOutCard.h"
#include "dictation/pipeline/AppDelegateState.h"
#include "overlay/CaretIndicatorControl.h"
#include "overlay/DictationOverlay.h"
#include "overlay/NotchOverlayControl.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/PillOverlayView.h"
#include "overlay/RestingMorphView.h"
#include "overlay/ScreenHelpers.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
class OneScreen final : public OverlayDesktop {
public:
    QList<Screen> screens() const override { return { { { QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875) }, 1 } }; }
    QPointF pointer() const override { return { 5000, 5000 }; }
};

// A caret indicator that finds no caret when told so, with a transcript of what the home asked.
class FakeCaretIndicator final : public CaretIndicatorControl {
public:
    bool caretFound = true;
    bool showing = false;
    QStringList calls;
    bool showListening() override
    {
        calls << QStringLiteral("listening");
        showing = true;
        if (!caretFound && onFallback)
            onFallback(CaretIndicatorPhase::listening, QDateTime::currentDateTime());
        return !caretFound;
    }
    void showWriting() override
    {
        calls << QStringLiteral("writing");
        if (!caretFound && onFallback)
            onFallback(CaretIndicatorPhase::writing, QDateTime::currentDateTime());
    }
    void hide() override
    {
        calls << QStringLiteral("hide");
        showing = false;
    }
    bool isShowing() const override { return showing; }
};

class HomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        overlay = std::make_shared<DictationOverlay>(std::make_shared<OneScreen>(), clock, clock);
        home = std::make_unique<OverlayHomeControl>(
            OverlayHomeControl::Readiness {
                [this] { return signedIn; }, [this] { return hasModel; }, [this] { return onboardingVisible; } },
            overlay, caret, NotchOverlayControl::makeNull(), clock, clock);
        home->wireCallbacks([this] { ++dictations; }, [this] { ++welcomes; });
    }
    void TearDown() override
    {
        home.reset();
        overlay.reset();
        QCoreApplication::processEvents();
        UserDefaults::standard().removeAll();
    }

    ManualClock clock;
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
        UserDefaults::standard().set(QStringLiteral("onboardingDone"), row.onboarded);
        home->activateOverlayIfReady();
        EXPECT_EQ(overlay->restingVisible(), row.shows);
    }
}

TEST_F(HomeTest, OnboardingThatDrivesTheHomeIsLeftAlone)
{
    UserDefaults::standard().set(QStringLiteral("onboardingDone"), true);
    home->activateOverlayIfReady();
    ASSERT_TRUE(overlay->restingVisible());
    onboardingVisible = true;
    home->setOnboardingHomeActivated(true);
    home->activateOverlayIfReady();
    EXPECT_TRUE(overlay->restingVisible()) << "the onboarding shows the bar itself";
}

TEST_F(HomeTest, BarClickDictatesAndFirstExpansionAsksForTheWelcome)
{
    UserDefaults::standard().set(QStringLiteral("onboardingDone"), true);
    home->activateOverlayIfReady();
    overlay->restingView()->pressed(QPointF(720, 30));
    overlay->restingView()->released();
    EXPECT_EQ(dictations, 1);
    overlay->hoverEntered();
    clock.advance(300ms);
    overlay->collapseHover();
    overlay->hoverEntered();
    EXPECT_EQ(welcomes, 1);
}

TEST_F(HomeTest, StatesDriveTheCaretIndicatorAndThePill)
{
    UserDefaults::standard().set(QStringLiteral("onboardingDone"), true);
    home->activateOverlayIfReady();
    home->presentState(rawValue(AppDelegateState::recording));
    home->showDictating();
    home->presentState(rawValue(AppDelegateState::transcribing));
    EXPECT_TRUE(overlay->pillView()->busy()) << "processing stills the waveform";
    home->presentState(rawValue(AppDelegateState::typing));
    home->presentState(rawValue(AppDelegateState::idle));
    EXPECT_EQ(caret->calls,
        QStringList({ QStringLiteral("listening"), QStringLiteral("writing"), QStringLiteral("hide"),
            QStringLiteral("hide") }));
    EXPECT_FALSE(lastCaretPoint().has_value());
}

TEST_F(HomeTest, CaretIndicatorSwitchedOffShowsNothingAllDictation)
{
    UserDefaults::standard().set(QStringLiteral("caretIndicator"), false);
    home->presentState(rawValue(AppDelegateState::recording));
    home->presentState(rawValue(AppDelegateState::transcribing));
    EXPECT_EQ(caret->calls, QStringList());
}

TEST_F(HomeTest, NoCaretHandsThePhaseToThePillAndTheBar)
{
    caret->caretFound = false;
    UserDefaults::standard().set(QStringLiteral("onboardingDone"), true);
    home->activateOverlayIfReady();
    home->showDictating();
    home->presentState(rawValue(AppDelegateState::recording));
    EXPECT_EQ(overlay->pillView()->thinkingPhase(), CaretIndicatorPhase::listening);
    EXPECT_EQ(overlay->restingView()->thinkingPhase(), CaretIndicatorPhase::listening);
    caret->onFallbackWords(4);
    home->presentState(rawValue(AppDelegateState::transcribing));
    EXPECT_EQ(overlay->pillView()->thinkingPhase(), CaretIndicatorPhase::writing);
    EXPECT_EQ(overlay->pillView()->thinkingWords(), 4);
}

TEST_F(HomeTest, ReadyCardOnceAndTestHintAfterHalfASecond)
{
    // No usable speech model (its download failed): no "ready", and the card is still owed.
    hasModel = false;
    home->showReadyCard();
    clock.advance(1s);
    EXPECT_EQ(home->hintCard(), nullptr);
    EXPECT_FALSE(UserDefaults::standard().boolValue(QStringLiteral("readyCardShown")));

    hasModel = true;
    home->showReadyCard();
    clock.advance(400ms);
    EXPECT_EQ(home->hintCard(), nullptr);
    clock.advance(100ms);
    ASSERT_NE(home->hintCard(), nullptr);
    EXPECT_EQ(home->hintCard()->kind(), QVHintKind::pronto());
    EXPECT_TRUE(home->isHintCardVisible());
    home->dismissHintCard();
    EXPECT_FALSE(home->isHintCardVisible());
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
    home->showSignInCard(true, [&] { ++signIns; });
    ASSERT_TRUE(home->isHintCardVisible());
    SignedOutCard& card = *home->hintCard();
    EXPECT_EQ(card.kind(), QVHintKind::signedOut(true));
    EXPECT_FALSE(card.countdownRunning()) << "the sign-in card stays until answered";
    card.handleAction(QStringLiteral("hint.signin"));
    EXPECT_EQ(signIns, 1);
    EXPECT_FALSE(home->isHintCardVisible());
    EXPECT_FALSE(overlay->restingVisible()) << "a signed-out user has no bar to bring back";

    signedIn = true;
    UserDefaults::standard().set(QStringLiteral("onboardingDone"), true);
    home->activateOverlayIfReady();
    ASSERT_TRUE(overlay->restingVisible());
    home->showWelcomeCard();
    EXPECT_TRUE(home->isHintCardVisible());
    EXPECT_FALSE(overlay->restingVisible()) << "the card stands in the bar's place";
    EXPECT_TRUE(card.countdownRunning());
    home->showDictating();
    EXPECT_FALSE(home->isHintCardVisible());
    EXPECT_FALSE(card.kind().has_value());
}
