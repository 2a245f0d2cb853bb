#include "core/SettingsKeys.h"
#include "textproc/CurrentAccount.h"

#include "TestPrinters.h"
#include "core/Settings.h"
#include "platform/Facility.h"
#include "platform/UserDefaults.h"
#include "support/FakeLanguageGuesser.h"

#include <gtest/gtest.h>

TEST(CurrentAccount, LanguageCheckServesEnglishDictation)
{
    ScopedFacility<LanguageGuesser> guesser(
        std::make_shared<FakeLanguageGuesser>(std::vector<LanguageHypothesis> { { "en", 0.9 } }));
    CurrentAccount::connectLanguageCheck();
    EXPECT_TRUE(isEnglishDictation(QStringLiteral("auto"), QStringLiteral("this is an English sentence")));
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("auto"), QStringLiteral("two words")));
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("it"), QStringLiteral("this is an English sentence")));
}

TEST(CurrentAccount, SettingsReachTheLearnedCorrectionsContext)
{
    writeSetting(SettingsKeys::historyEnabled, false);
    const auto context = CurrentAccount::learnedCorrectionsContext({ QStringLiteral("Team") }, {});
    EXPECT_FALSE(context.historyEnabled);
    EXPECT_TRUE(context.file.endsWith(QStringLiteral("/learned-corrections.json")));
    EXPECT_EQ(context.teamTerms, QStringList { QStringLiteral("Team") });
    CurrentAccount::setAutoDictionaryTerms({ QStringLiteral("Qdrant") });
    EXPECT_EQ(CurrentAccount::autoDictionaryTerms(), QStringList { QStringLiteral("Qdrant") });
}
