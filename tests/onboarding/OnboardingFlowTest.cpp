/*
 * Calls the OnboardingFlow functions directly and checks the step tables, the language pick, the
 * data-sharing choice, the survey answers and the key label. What these functions write goes to
 * the process-wide UserDefaults::standard(), and the interface language is shared in the same way,
 * so one test can affect the next. The fixture therefore clears the stored keys it lists before
 * each test, and the tests that change the interface language leave it at Italian. Where a log
 * line matters, a LogMark is taken just before the action, so that older lines don't count.
 */
#include "core/Localization.h"
#include "account/sync/SessionSyncConsent.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "onboarding/OnboardingFlow.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/PlantedDefaults.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace OnboardingFlow;

namespace {
class OnboardingFlowTest : public ::testing::Test {
protected:
    // Cleans before each test and not after it, so a test starts without these keys even if the
    // one before stopped at a failed assertion. The sync consent is not in the list: the test that
    // needs it sets its own start.
    void SetUp() override
    {
        for (const char* key : { "appLanguage", "language", "spokenLanguages", "languageChosenByUser",
                 "onboardingDiscovery", "holdOptionToDictate" })
            removeStoredValue(UserDefaults::standard(), QString::fromLatin1(key));
    }
};
} // namespace

// The stepper's progress, the background's scene and the phase of every step, in order.
TEST_F(OnboardingFlowTest, EveryStepHasItsPhaseProgressAndBackground)
{
    const struct {
        Step step;
        Phase phase;
        // The sign-up phase fills the first third in steps of 1/9, the permissions phase the
        // second in steps of 1/12 (1/3 + 1/12 = 5/12 for controlData, 1/3 + 4/12 = 2/3 for
        // testMic), and done jumps to the full bar.
        double fraction;
        // Five scenes taken in turn: the sixth step, shortcutPick, starts again at 0.
        int background;
        HomeCall home;
    } rows[] = {
        { Step::signUp, Phase::signUp, 1.0 / 9, 0, HomeCall::none },
        { Step::chooseHome, Phase::signUp, 2.0 / 9, 1, HomeCall::none },
        { Step::nameSurvey, Phase::signUp, 1.0 / 3, 2, HomeCall::languageTitle },
        { Step::controlData, Phase::permissions, 5.0 / 12, 3, HomeCall::reset },
        { Step::trustPrivacy, Phase::permissions, 1.0 / 2, 4, HomeCall::reset },
        { Step::shortcutPick, Phase::permissions, 7.0 / 12, 0, HomeCall::reset },
        { Step::testMic, Phase::permissions, 2.0 / 3, 1, HomeCall::resetForMicTest },
        { Step::done, Phase::personalize, 1.0, 2, HomeCall::doneTitle },
    };
    // The loop below visits only the rows written here, so this count is what catches a step added
    // without one.
    ASSERT_EQ(allSteps().size(), std::size(rows));
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.step));
        EXPECT_EQ(phaseOf(row.step), row.phase);
        EXPECT_DOUBLE_EQ(stepperFraction(row.step), row.fraction);
        EXPECT_EQ(backgroundScene(row.step), row.background);
        EXPECT_EQ(homeCallFor(row.step), row.home);
    }
    // Exact on purpose: EXPECT_DOUBLE_EQ in the loop lets a tiny rounding error pass, while the
    // last step must give 1.0 itself.
    EXPECT_EQ(stepperFraction(Step::done), 1.0);
    // The table has eight steps, so 8 is one past the last raw value, and -1 is one before the
    // first.
    EXPECT_FALSE(stepFromRaw(8));
    EXPECT_FALSE(stepFromRaw(-1));
    // The two ends differ: going back from the first step stays on it, while going forward from
    // the last gives no step at all.
    EXPECT_EQ(previousStep(Step::controlData), Step::nameSurvey);
    EXPECT_EQ(previousStep(Step::signUp), Step::signUp);
    EXPECT_FALSE(nextStep(Step::done));
    EXPECT_FALSE(hasBackLink(Step::signUp));
    EXPECT_FALSE(hasBackLink(Step::nameSurvey));
    EXPECT_TRUE(hasBackLink(Step::controlData));
}

TEST_F(OnboardingFlowTest, LanguageRowsPutTheInterfaceLanguageFirst)
{
    const auto english = languageRowsInDisplayOrder(QStringLiteral("en"));
    ASSERT_EQ(english.size(), 12);
    EXPECT_EQ(english.first().code, QStringLiteral("en"));
    const auto italian = languageRowsInDisplayOrder(QStringLiteral("it"));
    EXPECT_EQ(italian.at(0).code, QStringLiteral("it"));
    EXPECT_EQ(italian.at(1).code, QStringLiteral("en"));
    // The flag is made of its two regional-indicator letters.
    EXPECT_EQ(languageRow(QStringLiteral("it"))->flag, QStringLiteral("🇮🇹"));
    EXPECT_EQ(languageRow(QStringLiteral("en"))->flag, QStringLiteral("🇬🇧"));
    // A picked code also becomes the interface language, so a row must not offer one the interface
    // doesn't support.
    for (const auto& row : languageRows())
        EXPECT_TRUE(supportedLanguageCodes().contains(row.code)) << row.code.toStdString();
}

// The pick becomes the spoken, dictation and interface language at once; a second commit is silent.
TEST_F(OnboardingFlowTest, CommittingAPickWritesEveryLanguageOnce)
{
    const LogMark mark;
    // Without a pick nothing is committed, and the flag that records a choice by the user stays
    // absent rather than being stored as false.
    EXPECT_FALSE(commitPickedLanguage(UserDefaults::standard(), std::nullopt));
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::languageChosenByUser.name()));

    EXPECT_TRUE(commitPickedLanguage(UserDefaults::standard(), QStringLiteral("de")));
    EXPECT_EQ(spokenLanguages(UserDefaults::standard()), QStringList { QStringLiteral("de") });
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::language.name()), QStringLiteral("de"));
    EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("de"));
    EXPECT_EQ(dictationLanguage(UserDefaults::standard()), QStringLiteral("de"));
    EXPECT_TRUE(UserDefaults::standard().boolValue(SettingsKeys::languageChosenByUser.name()));
    EXPECT_EQ(mark.linesWith(QStringLiteral("onboarding: lingua scelta de → interfaccia e dettatura")).size(), 1);

    // A new mark, so the line logged by the first commit isn't found again here.
    const LogMark again;
    EXPECT_FALSE(commitPickedLanguage(UserDefaults::standard(), QStringLiteral("de")));
    EXPECT_TRUE(again.linesWith(QStringLiteral("onboarding: lingua scelta")).isEmpty());
    EXPECT_FALSE(commitPickedLanguage(UserDefaults::standard(), QStringLiteral("xx")));
    // The commit turned the interface German for the whole process, so it is put back for the
    // tests that follow.
    setAppLanguage(QStringLiteral("it"));
}

TEST_F(OnboardingFlowTest, InitialSpokenLanguagesFallBackToTheInterfaceForAutoAndMixed)
{
    // French differs from each dictation language set below, so the result shows its source:
    // "auto" names no language and gives way to the interface's "fr", while "es" is taken as it
    // is.
    setAppLanguage(QStringLiteral("fr"));
    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("auto"));
    EXPECT_EQ(initialSpokenLanguages(UserDefaults::standard()), QStringList { QStringLiteral("fr") });
    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("es"));
    EXPECT_EQ(initialSpokenLanguages(UserDefaults::standard()), QStringList { QStringLiteral("es") });
    // A stored list of spoken languages comes back whole and in its own order, not cut down to one
    // language.
    setSpokenLanguages(UserDefaults::standard(), { QStringLiteral("pt"), QStringLiteral("en") });
    EXPECT_EQ(
        initialSpokenLanguages(UserDefaults::standard()), (QStringList { QStringLiteral("pt"), QStringLiteral("en") }));
    setAppLanguage(QStringLiteral("it"));
}

TEST_F(OnboardingFlowTest, DataSharingChoiceIsWrittenOnlyAsChosen)
{
    auto& defaults = UserDefaults::standard();
    // SetUp leaves the consent values alone, so they are put to "never asked" here; otherwise an
    // earlier consent could make the checks pass.
    setSessionSyncEnabled(false, defaults);
    setSyncConsentGiven(false, defaults);
    setSyncConsentDate(std::nullopt, defaults);
    // A fixed UTC time handed in as the moment of the choice, so the stored date can be compared
    // exactly.
    const QDateTime first(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc());
    {
        const LogMark mark;
        applyDataSharingChoice(true, defaults, first);
        EXPECT_TRUE(mark.since().contains(QStringLiteral("onboarding: consenso raccolta dettature DATO")));
    }
    EXPECT_TRUE(isSessionSyncEnabled(defaults));
    EXPECT_TRUE(isSyncConsentGiven(defaults));
    EXPECT_EQ(storedSyncConsentDate(defaults), first);

    // Refusing turns sharing off and leaves the recorded consent as it was.
    const LogMark mark;
    // Three days later, so a refusal that touched the date would show: 4 May would be stored
    // instead of 1 May.
    applyDataSharingChoice(false, defaults, first.addDays(3));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("onboarding: raccolta dettature RIFIUTATA (Privacy Mode)")));
    EXPECT_FALSE(isSessionSyncEnabled(defaults));
    EXPECT_TRUE(isSyncConsentGiven(defaults));
    EXPECT_EQ(storedSyncConsentDate(defaults), first);
}

TEST_F(OnboardingFlowTest, SurveyAnswers)
{
    EXPECT_EQ(trimmedAnswer(QStringLiteral(" \t Ada \t")), QStringLiteral("Ada"));
    EXPECT_TRUE(trimmedAnswer(QStringLiteral("  \t ")).isEmpty());
    // One answer at most: picking the chosen one again clears it, and picking another replaces it.
    EXPECT_EQ(toggledDiscovery(QString(), QStringLiteral("YouTube")), QStringLiteral("YouTube"));
    EXPECT_TRUE(toggledDiscovery(QStringLiteral("YouTube"), QStringLiteral("YouTube")).isEmpty());
    EXPECT_EQ(toggledDiscovery(QStringLiteral("YouTube"), QStringLiteral("ChatGPT")), QStringLiteral("ChatGPT"));
    // An empty answer leaves the key absent instead of storing an empty text.
    storeDiscovery(QString(), UserDefaults::standard());
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::onboardingDiscovery.name()));
    // The answer is stored as its label in the interface language, so the language is fixed before
    // the Italian text is compared.
    setAppLanguage(QStringLiteral("it"));
    storeDiscovery(discoverySources().first().first, UserDefaults::standard());
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::onboardingDiscovery.name()),
        QStringLiteral("Un amico o collega"));
    // Chips go two to a row, and an odd one is left alone on the last.
    const auto rows = chipRows(discoverySources());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).size(), 2);
    EXPECT_EQ(rows.at(2).size(), 1);
    EXPECT_TRUE(chipRows({}).isEmpty());
    // With 430 available, an excess of 1 is still tolerated and 1.5 is not, so a rounding
    // difference doesn't count as overflow.
    EXPECT_TRUE(languageListOverflows(431.5, 430));
    EXPECT_FALSE(languageListOverflows(431, 430));
}

TEST_F(OnboardingFlowTest, TheKeyLabelIsTheOptionSymbolByDefault)
{
    EXPECT_EQ(dictationKeyLabel(UserDefaults::standard()), QStringLiteral("Alt"));
    writeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate, false);
    // With the hold setting off the label depends on another choice, so only its being different
    // and not empty is checked.
    EXPECT_NE(dictationKeyLabel(UserDefaults::standard()), QStringLiteral("Alt"));
    EXPECT_FALSE(dictationKeyLabel(UserDefaults::standard()).isEmpty());
}
