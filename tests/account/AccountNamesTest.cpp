/*
 * Checks how a user's name is derived, shown and stored. The first test covers the choice between
 * stored name, profile name and e-mail address, the second the more lenient greeting, and the
 * third the move of names from plain keys to keys of the signed-in account. The last two write to
 * their own settings files, and in the third each step builds on what the previous one left in the
 * store.
 */
#include "core/SettingsKeys.h"
#include "account/AccountNames.h"
#include "core/AccountScope.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

using namespace AccountNames;

// The rows fix the order of the sources: stored name, then profile, then e-mail. The first word is
// taken and capitalized, so "  maria  luisa " gives "Maria" although the profile says "Altro".
// From an address, the piece before the first dot, hyphen, underscore or plus counts. It is
// refused when it is a service name in any case, has a digit, is one character long or exceeds 20:
// the long row has 21 letters.
TEST(AccountNames, DeriveFirstName)
{
    const struct {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> profile;
        QString email;
        std::optional<QString> expected;
    } rows[] = {
        { "stored name of two words with blanks", QStringLiteral("  maria  luisa "), QStringLiteral("Altro"),
            QStringLiteral("x@y.it"), QStringLiteral("Maria") },
        { "profile name in lower case", std::nullopt, QStringLiteral("giorgio rossi"), QStringLiteral("x@y.it"),
            QStringLiteral("Giorgio") },
        { "e-mail first.last", std::nullopt, std::nullopt, QStringLiteral("anna.bianchi@example.com"),
            QStringLiteral("Anna") },
        { "e-mail with hyphen", std::nullopt, std::nullopt, QStringLiteral("anna-bianchi@example.com"),
            QStringLiteral("Anna") },
        { "e-mail with underscore", std::nullopt, std::nullopt, QStringLiteral("anna_bianchi@example.com"),
            QStringLiteral("Anna") },
        { "e-mail with plus", std::nullopt, std::nullopt, QStringLiteral("anna+news@example.com"),
            QStringLiteral("Anna") },
        { "info", std::nullopt, std::nullopt, QStringLiteral("INFO@example.com"), std::nullopt },
        { "support", std::nullopt, std::nullopt, QStringLiteral("Support@example.com"), std::nullopt },
        { "noreply", std::nullopt, std::nullopt, QStringLiteral("noreply@example.com"), std::nullopt },
        { "test", std::nullopt, std::nullopt, QStringLiteral("test@example.com"), std::nullopt },
        { "no-reply: the piece before the hyphen", std::nullopt, std::nullopt, QStringLiteral("no-reply@example.com"),
            QStringLiteral("No") },
        { "one character", std::nullopt, std::nullopt, QStringLiteral("a.rossi@example.com"), std::nullopt },
        { "more than 20 characters", std::nullopt, std::nullopt, QStringLiteral("abcdefghijklmnopqrstu@example.com"),
            std::nullopt },
        { "a digit", std::nullopt, std::nullopt, QStringLiteral("anna2@example.com"), std::nullopt },
        { "straight apostrophe", std::nullopt, std::nullopt, QStringLiteral("d'angelo@example.com"),
            QStringLiteral("D'angelo") },
        { "typographic apostrophe", std::nullopt, std::nullopt, QStringLiteral("d\u2019angelo@example.com"),
            QStringLiteral("D\u2019angelo") },
        { "accented letters", std::nullopt, std::nullopt, QStringLiteral("élodie@example.com"),
            QStringLiteral("Élodie") },
        { "empty e-mail", std::nullopt, std::nullopt, QString(), std::nullopt },
    };
    for (const auto& row : rows) {
        // Names the failing row in the output, since the rows share one assertion.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(deriveFirstName(row.stored, row.profile, row.email), row.expected);
    }
}

TEST(AccountNames, GreetingAndDisplayName)
{
    // A fresh file name per run, so no name saved by another run can answer in place of the
    // e-mail.
    UserDefaults defaults(
        testHome() + QStringLiteral("/greet-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".json"));
    // The greeting accepts what deriveFirstName() refuses: "info" gives no first name there but
    // "Info" here. An empty address falls back to a fixed word.
    EXPECT_EQ(greetingFirstName(QStringLiteral("info@example.com"), defaults), QStringLiteral("Info"));
    EXPECT_EQ(greetingFirstName(QStringLiteral("no-reply@example.com"), defaults), QStringLiteral("No"));
    EXPECT_EQ(greetingFirstName(QString(), defaults), QStringLiteral("utente"));
    EXPECT_EQ(displayNameFromEmail(QStringLiteral("anna.maria_rossi@example.com")), QStringLiteral("Anna Maria Rossi"));
    // A stored name wins over the address and keeps its blanks; tidying it here would change what
    // the user typed.
    writeSetting(defaults, SettingsKeys::accountFirstName, QStringLiteral(" Gianna "));
    EXPECT_EQ(greetingFirstName(QStringLiteral("info@example.com"), defaults), QStringLiteral(" Gianna "))
        << "returned unchanged";
}

TEST(AccountNames, NamesMoveIntoTheAccountScopeAndTheUsersChoiceWins)
{
    UserDefaults defaults(
        testHome() + QStringLiteral("/names-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".json"));
    // Typed while signed out: the plain key.
    writeSetting(defaults, SettingsKeys::accountFirstName, QStringLiteral("Bea"));
    // The order matters: the name was written with no user id present. Once the id is stored, the
    // same setting refers to the account's key, and the plain one has to be migrated.
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("u1"));
    writeSetting(defaults, SettingsKeys::authEmail, QStringLiteral("b@example.com"));
    migrateAccountNamesToScope(defaults);
    // Computed after the sign-in, because the key depends on the user id in the store.
    const QString first = perAccountKey(firstNameKey, defaults);
    const QString last = perAccountKey(lastNameKey, defaults);
    EXPECT_EQ(defaults.stringValue(first), QStringLiteral("Bea"));
    EXPECT_FALSE(defaults.stringValue(firstNameKey)) << "the plain key is removed";

    seedAccountNamesFromProfile(QStringLiteral("Beatrice Maria Neri"), defaults);
    EXPECT_EQ(defaults.stringValue(first), QStringLiteral("Bea")) << "the user's own name is never overwritten";

    // With the account's own name gone, the profile may fill it. The first word becomes the first
    // name and the rest the last name, and the double blank leaves no trace in "Maria Neri".
    removeSetting(defaults, SettingsKeys::accountFirstName);
    seedAccountNamesFromProfile(QStringLiteral("Beatrice  Maria Neri"), defaults);
    EXPECT_EQ(defaults.stringValue(first), QStringLiteral("Beatrice"));
    EXPECT_EQ(defaults.stringValue(last), QStringLiteral("Maria Neri"));
    // A profile name made of blanks counts as no name and leaves the stored ones alone.
    seedAccountNamesFromProfile(QStringLiteral("   "), defaults);
    EXPECT_EQ(defaults.stringValue(first), QStringLiteral("Beatrice"));

    // An account that already has a first name keeps it when a plain one is waiting.
    writeSetting(defaults, plainName(SettingsKeys::accountFirstName), QStringLiteral("Altra"));
    // The waiting name is dropped, not kept for later: the account's name stays and the plain key
    // is removed all the same.
    migrateAccountNamesToScope(defaults);
    EXPECT_EQ(defaults.stringValue(first), QStringLiteral("Beatrice"));
    EXPECT_FALSE(defaults.stringValue(firstNameKey));
}

} // namespace
