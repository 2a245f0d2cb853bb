/*
 * Drives OnboardingHomeHooks against a home that writes down the calls it gets as short texts,
 * then compares those texts and their order. The fixture joins the hooks to that recorder, a
 * recorder level fixed at 0.25, a bar-or-notch choice that a test can change, and a clock that
 * moves only when advanced. On the bar, texts arrive as cards and the clock ends the greeting. On
 * the notch they arrive in the wings, and the greeting ends when the test runs the completion the
 * recorder kept.
 */
#include "app/shell/HomeControl.h"
#include "app/wiring/OnboardingHomeHooks.h"
#include "overlay/HomeChoice.h"
#include "overlay/ListeningLevel.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The home as the hooks drive it: every call, in order.
class RecordingHome final : public HomeControl {
public:
    QStringList calls;
    // On from the start, so the hooks reach the home at once; a test turns it off to check the
    // time before the choice.
    bool activated = true;
    // The last provider handed over. Tests call it to learn which source the home would draw: the
    // test's own, silence or the recorder's.
    std::function<float()> level;

    void setLevelProvider(std::function<float()> l) override
    {
        level = std::move(l);
        calls.append(QStringLiteral("level"));
    }
    // Overrides with an empty body leave no trace in calls, so the comparisons below say nothing
    // about them.
    void activateOverlayIfReady() override { }
    void applyNotchHover() override { }
    void collapseNotchOnResign() override { }
    void showReadyCard() override { }
    void showTestHintPanel(const QString&) override { }
    void hideNotchNow() override { calls.append(QStringLiteral("notch clear")); }
    void setOnboardingHomeActivated(bool a) override { activated = a; }
    bool onboardingHomeActivated() const override { return activated; }
    void showSignInCard(bool, std::function<void()>) override { }
    void showWelcomeCard() override { }
    void dismissHintCard() override { calls.append(QStringLiteral("dismiss")); }
    bool isHintCardVisible() const override { return false; }
    void showDictating() override { calls.append(QStringLiteral("dictating")); }
    void overlayRefresh() override { calls.append(QStringLiteral("refresh")); }
    void showDictationFailed() override { calls.append(QStringLiteral("failed")); }
    void hideCaretIndicator() override { }
    void setCaretWordCount(int) override { }
    bool agentConnectPromptShowing() const override { return false; }
    void shakeAgentCard() override { }
    void presentState(DictationState) override { }
    void showOnboardingHint(const QString& text, bool green, const std::optional<QString>& highlight,
        std::optional<double> seconds) override
    {
        // Gives for example "card Fatto!! green 6s", or "… Ada [Ada] 3s" with the highlight in
        // brackets. The first arg() fills %1 to %3 together and the second fills the remaining %4;
        // a card without a duration reads "0s".
        calls.append(QStringLiteral("card %1%2%3 %4s")
                         .arg(text, green ? QStringLiteral(" green") : QString(),
                             highlight ? QStringLiteral(" [") + *highlight + QLatin1Char(']') : QString())
                         .arg(seconds.value_or(0)));
    }
    void setOverlayBusy(bool busy) override { calls.append(busy ? QStringLiteral("busy") : QStringLiteral("idle")); }
    void showOnboardingConfetti() override { calls.append(QStringLiteral("confetti")); }
    void showNotchText(const NotchText& text, bool hold, std::function<void()> completion) override
    {
        // Gives for example "wings Step two held #fbfaf7"; without hold, the word "held" is
        // missing, which is how a test tells the two apart.
        calls.append(QStringLiteral("wings %1%2 %3").arg(text.text, hold ? QStringLiteral(" held") : QString(),
            text.color.name()));
        // Kept instead of run, so the test decides when the text has folded away. A later text
        // replaces it.
        pendingText = std::move(completion);
    }
    void showNotchCheck() override { calls.append(QStringLiteral("wings check")); }
    void setNotchLook(std::optional<NotchOverlayControl::Look> look) override
    {
        // An empty look asks the wings to close if idle; a look other than listening is written
        // down as writing.
        calls.append(!look ? QStringLiteral("wings close if idle")
                : *look == NotchOverlayControl::Look::listening ? QStringLiteral("wings listening")
                                                                : QStringLiteral("wings writing"));
    }
    // The completion of the last text: the wings run it when the text has folded away.
    std::function<void()> pendingText;
};

// The recorder's level, steady at a quarter.
struct QuarterLevel final : ListeningLevel {
    // Differs from the 0.7, 1.0 and 0.0 the tests pass in, so reading 0.25 proves that the
    // recorder's level is back.
    float level() const override { return 0.25f; }
};

// The home the test chose, as it is at each question.
struct FixtureHome final : HomeChoice {
    explicit FixtureHome(const bool& notch)
        : notch(notch)
    {
    }
    bool isNotch() const override { return notch; }
    // A reference to the fixture's own flag, so setting it after the hooks are built still takes
    // effect. The flag must outlive this object.
    const bool& notch;
};

// Members are built in the order declared, and hooks takes the other three, so it has to stay
// last; it is then also destroyed first. A copied fixture would still read the flag of the one it
// was copied from.
struct Fixture {
    std::shared_ptr<RecordingHome> home = std::make_shared<RecordingHome>();
    ManualClock clock;
    bool notch = false;
    OnboardingHomeHooks hooks { home, std::make_shared<QuarterLevel>(), std::make_shared<FixtureHome>(notch), clock };
};
} // namespace

// While the greeting shows, the last title asked for waits for it; earlier ones are dropped.
TEST(OnboardingHomeHooks, ATitleAskedDuringTheGreetingShowsAfterItOnlyTheLastOne)
{
    Fixture f;
    bool greeted = false;
    f.hooks.showOnboardingGreeting(QStringLiteral("Ada"), [&] { greeted = true; });
    EXPECT_EQ(f.home->calls, QStringList { QStringLiteral("dismiss") });
    // The old card is dismissed at once, but the greeting's card waits for the clock: advancing by
    // zero runs what is already due.
    f.clock.advance(std::chrono::milliseconds(0));
    ASSERT_EQ(f.home->calls.size(), 2);
    EXPECT_EQ(f.home->calls.at(0), QStringLiteral("dismiss"));
    EXPECT_TRUE(f.home->calls.at(1).endsWith(QStringLiteral(" Ada [Ada] 3s"))) << f.home->calls.at(1).toStdString();
    // A title, a reset and another title, all during the greeting: none reaches the home now, and
    // the last request replaces the two before it, the reset included.
    f.hooks.showOnboardingHomeText(QStringLiteral("first"), false);
    f.hooks.resetOnboardingHome();
    f.hooks.showOnboardingHomeText(QStringLiteral("Choose your language 🌍"), false);
    EXPECT_EQ(f.home->calls.size(), 2);
    EXPECT_TRUE(f.hooks.greetingShowing());
    // The card was asked to stay 3 seconds, yet the greeting is over after 2, so the waiting title
    // comes in before the card would go by itself.
    f.clock.advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(greeted);
    EXPECT_FALSE(f.hooks.greetingShowing());
    EXPECT_EQ(f.home->calls.mid(2), QStringList { QStringLiteral("card Choose your language 🌍 6s") });
}

TEST(OnboardingHomeHooks, TitlesCarryTheFlagAndTheDoneLookOnTheBar)
{
    Fixture f;
    // The flag takes the place of the globe in a title; a title without a globe, like the second
    // one, stays as it is.
    f.hooks.onboardingFlag = QStringLiteral("🇮🇹");
    f.hooks.showOnboardingHomeText(QStringLiteral("Choose your language 🌍"), false);
    f.hooks.showOnboardingHomeText(QStringLiteral("Fatto!!"), true);
    EXPECT_EQ(f.home->calls,
        (QStringList { QStringLiteral("card Choose your language 🇮🇹 6s"), QStringLiteral("card Fatto!! green 6s"),
            QStringLiteral("confetti") }));
    // Spaces around the text and the closing exclamation marks go, and a check mark is added.
    EXPECT_EQ(OnboardingHomeHooks::notchDoneText(QStringLiteral("  You're done!!")), QStringLiteral("You're done ✓"));
    // Without a flag there is nothing to put in, so the globes stay.
    EXPECT_EQ(OnboardingHomeHooks::withFlag(QStringLiteral("a 🌍 b 🌍"), std::nullopt), QStringLiteral("a 🌍 b 🌍"));
}

TEST(OnboardingHomeHooks, NothingReachesTheHomeBeforeItIsChosen)
{
    Fixture f;
    // Until the home is activated even the silent calls are held back: no card is dismissed and no
    // level provider is replaced.
    f.home->activated = false;
    f.hooks.showOnboardingHomeText(QStringLiteral("x"), false);
    f.hooks.resetOnboardingHome();
    f.hooks.resetOnboardingHomeForMicTest();
    f.hooks.showOnboardingKeyUpdated();
    f.hooks.setOnboardingHomeListening(true, false, [] { return 1.0f; });
    EXPECT_TRUE(f.home->calls.isEmpty());
}

TEST(OnboardingHomeHooks, TheMicrophoneTestShowsTheLevelThenGivesTheBarBack)
{
    Fixture f;
    // The first flag means listening, the second writing. The level provider is set before the
    // dictating look appears, so the bar has the test's level from its start.
    f.hooks.setOnboardingHomeListening(true, false, [] { return 0.7f; });
    EXPECT_EQ(f.home->calls, (QStringList { QStringLiteral("level"), QStringLiteral("dictating") }));
    EXPECT_FLOAT_EQ(f.home->level(), 0.7f);
    f.home->calls.clear();
    // While writing, the 0.7 passed in is ignored and the bar gets silence, since nobody is being
    // listened to any more.
    f.hooks.setOnboardingHomeListening(false, true, [] { return 0.7f; });
    EXPECT_EQ(f.home->calls, (QStringList { QStringLiteral("busy"), QStringLiteral("level") }));
    EXPECT_FLOAT_EQ(f.home->level(), 0.0f);
    f.home->calls.clear();
    // With both flags off the test is over: the 0.0 passed in is ignored too, and the bar is
    // refreshed and handed back to the recorder.
    f.hooks.setOnboardingHomeListening(false, false, [] { return 0.0f; });
    EXPECT_EQ(f.home->calls, (QStringList { QStringLiteral("refresh"), QStringLiteral("level") }));
    EXPECT_FLOAT_EQ(f.home->level(), 0.25f) << "back to the recorder's level";
    f.home->calls.clear();
    f.hooks.resetOnboardingHomeForMicTest();
    f.hooks.showOnboardingKeyUpdated();
    EXPECT_EQ(
        f.home->calls, (QStringList { QStringLiteral("dismiss"), QStringLiteral("card Tasto aggiornato green 2s") }));
}

// With the notch as home the onboarding speaks in the wings: the greeting once, titles held (a done one
// green with its check), the key's check, and the microphone test's wave.
TEST(OnboardingHomeHooks, TheNotchHomeShowsEverythingInTheWings)
{
    Fixture f;
    f.notch = true;
    bool greeted = false;
    f.hooks.showOnboardingGreeting(QStringLiteral("Ada"), [&] { greeted = true; });
    ASSERT_EQ(f.home->calls.size(), 1);
    EXPECT_TRUE(f.home->calls.at(0).startsWith(QStringLiteral("wings "))) << f.home->calls.at(0).toStdString();
    // Nothing stands between the name and the colour, so the greeting is not held: it folds away
    // by itself, and that ends it.
    EXPECT_TRUE(f.home->calls.at(0).endsWith(QStringLiteral(" Ada #fbfaf7"))) << f.home->calls.at(0).toStdString();
    f.hooks.showOnboardingHomeText(QStringLiteral("Step two"), false);
    EXPECT_EQ(f.home->calls.size(), 1) << "the title waits for the greeting";
    ASSERT_TRUE(f.home->pendingText);
    // The completion shows the waiting title, and that call stores a new pendingText. Moving the
    // old one out first keeps the running function from being overwritten, and leaves the new one
    // in place afterwards.
    std::exchange(f.home->pendingText, nullptr)();
    EXPECT_TRUE(greeted);
    f.hooks.showOnboardingHomeText(QStringLiteral("You're done!"), true);
    f.hooks.showOnboardingKeyUpdated();
    f.hooks.setOnboardingHomeListening(true, false, [] { return 0.7f; });
    f.hooks.setOnboardingHomeListening(false, true, [] { return 0.7f; });
    f.hooks.setOnboardingHomeListening(false, false, [] { return 0.0f; });
    // Skips the greeting. The title that waited comes first, then the done text in green with its
    // check. Unlike the bar, the wings get no new level when writing starts, and at the end the
    // recorder's level is set before they are asked to close.
    EXPECT_EQ(f.home->calls.mid(1),
        (QStringList { QStringLiteral("wings Step two held #fbfaf7"), QStringLiteral("wings You're done ✓ held #29b859"),
            QStringLiteral("wings check"), QStringLiteral("level"), QStringLiteral("wings listening"),
            QStringLiteral("wings writing"), QStringLiteral("level"), QStringLiteral("wings close if idle") }));
    EXPECT_FLOAT_EQ(f.home->level(), 0.25f) << "back to the recorder's level";
}
