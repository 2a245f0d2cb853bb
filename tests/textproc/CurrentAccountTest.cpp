/*
 * Checks that a setting, the team's terms and the automatic dictionary written for the current
 * account come back through CurrentAccount, using the standard defaults throughout.
 */
#include "core/SettingsKeys.h"
#include "textproc/CurrentAccount.h"

#include "TestPrinters.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

TEST(CurrentAccount, SettingsReachTheLearnedCorrectionsContext)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::historyEnabled, false);
    const auto context = CurrentAccount::learnedCorrectionsContext(UserDefaults::standard(), { QStringLiteral("Team") }, {});
    EXPECT_FALSE(context.historyEnabled);
    EXPECT_TRUE(context.file.endsWith(QStringLiteral("/learned-corrections.json")));
    EXPECT_EQ(context.teamTerms, QStringList { QStringLiteral("Team") });
    // Written through a named store but read back without one, so both calls must settle on the
    // same store and account.
    CurrentAccount::setAutoDictionaryTerms(UserDefaults::standard(), { QStringLiteral("Qdrant") });
    EXPECT_EQ(CurrentAccount::autoDictionaryTerms(), QStringList { QStringLiteral("Qdrant") });
}
