/*
 * Checks how the sync switch, the consent and its date are stored for each account. Without a
 * signed-in user the plain keys are used; with one, the account's scope is appended, so a choice
 * made under one account is not seen under another. The consent date is kept from the first grant.
 */
#include "account/sync/SessionSyncConsent.h"
#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "platform/UserDefaults.h"
#include "support/PlantedDefaults.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class SessionSyncConsentTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath("defaults.json") };
    const QDateTime first = QDateTime::fromSecsSinceEpoch(1735725600, QTimeZone::utc());
    const QDateTime later = first.addDays(30);
};

TEST_F(SessionSyncConsentTest, eachAccountHasItsOwnChoiceAndNoneMeansOff)
{
    EXPECT_FALSE(isSessionSyncEnabled(defaults));
    EXPECT_FALSE(isSyncConsentGiven(defaults));
    setSessionSyncEnabled(true, defaults);
    grantSyncConsent(first, defaults);
    EXPECT_EQ(defaults.object("sessionSyncEnabled"), QVariant(true));
    EXPECT_EQ(defaults.object("syncConsentGiven"), QVariant(true));
    EXPECT_EQ(defaults.date("syncConsentDate"), first);

    // Storing a user id is enough to change the current scope; the values written above stay under
    // their plain keys and no longer apply.
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("user-42"));
    const QString scope = currentAccountScope(defaults);
    ASSERT_NE(scope, "anon");
    EXPECT_FALSE(isSessionSyncEnabled(defaults));
    EXPECT_FALSE(isSyncConsentGiven(defaults));
    EXPECT_FALSE(storedSyncConsentDate(defaults));
    setSessionSyncEnabled(true, defaults);
    EXPECT_EQ(defaults.object("sessionSyncEnabled." + scope), QVariant(true));
    EXPECT_TRUE(isSessionSyncEnabled(defaults));
    // Switching sync on does not imply consent: the two are stored separately.
    EXPECT_FALSE(isSyncConsentGiven(defaults));
}

TEST_F(SessionSyncConsentTest, consentGivenAgainKeepsTheFirstDate)
{
    grantSyncConsent(first, defaults);
    // Withdrawing consent leaves the date in place, so the grant 30 days later finds one and keeps
    // it.
    setSyncConsentGiven(false, defaults);
    EXPECT_FALSE(isSyncConsentGiven(defaults));
    EXPECT_EQ(storedSyncConsentDate(defaults), first);
    grantSyncConsent(later, defaults);
    EXPECT_TRUE(isSyncConsentGiven(defaults));
    EXPECT_EQ(storedSyncConsentDate(defaults), first);
}

TEST_F(SessionSyncConsentTest, aDateKeyHoldingSomethingElseReadsAsNoDateAndIsOverwritten)
{
    // A string, even one that looks like a date, is not accepted as one, so the following grant
    // treats the date as unset and writes its own.
    plantStoredValue(defaults, SettingsKeys::syncConsentDate.name(), QStringLiteral("2025-01-01T00:00:00Z"));
    EXPECT_FALSE(storedSyncConsentDate(defaults));
    grantSyncConsent(later, defaults);
    EXPECT_EQ(storedSyncConsentDate(defaults), later);
    // Setting no date removes the key instead of storing an empty value.
    setSyncConsentDate(std::nullopt, defaults);
    EXPECT_FALSE(defaults.contains("syncConsentDate"));
}

} // namespace
