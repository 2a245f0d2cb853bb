/*
 * Checks how settings are read back from the user defaults store when a key is absent, holds a
 * usable value, or holds something of the wrong type or range. Tests store values through the
 * typed writer, or plant raw ones to get past it, then call the free functions under test. The
 * fixture's defaults() and UserDefaults::standard() have to reach the same store, because values
 * written through one are read through the other. Several tests set authUserId midway, which moves
 * per-account settings to another key, so the order of their steps matters.
 */
#include "core/SettingsKeys.h"
#include "core/Settings.h"

#include "DefaultsFixture.h"
#include "core/AccountScope.h"
#include "core/DictationLanguageCheck.h"
#include "platform/UserDefaults.h"
#include "support/FakeNotchedScreen.h"
#include "support/FakeStylePack.h"
#include "support/PlantedDefaults.h"

#include <gtest/gtest.h>

#include <functional>

// Tests here count on an empty store at the start: OnboardingIsPerEmail expects no keys at all,
// and others assert defaults before writing anything. Values left behind by an earlier test would
// break them.
class Settings : public DefaultsFixture { };

namespace {
// A stored value, or none for an absent key.
using Stored = std::optional<QVariant>;

// An empty optional removes the key instead of doing nothing, because rows of one table reuse keys
// and an absent row must not see what an earlier row stored.
void store(const QString& key, const Stored& value)
{
    if (value)
        plantStoredValue(UserDefaults::standard(), key, *value);
    else
        removeStoredValue(UserDefaults::standard(), key);
}
} // namespace

TEST_F(Settings, GenericReadersConvertAsTheStoreDoesAndDefaultOnlyWhenAbsent)
{
    // Both readers get the same stored value. In the rows that store something, both defaults
    // differ from the expected results, so a reader that wrongly fell back to its default would
    // fail.
    struct Row {
        const char* name;
        Stored stored;
        bool defaultBool;
        bool expectedBool;
        float defaultFloat;
        float expectedFloat;
    };
    // The two readers may disagree on one value: "YES" is true as a bool but 0 as a float, while
    // "0.75" is true and 0.75. An array or dictionary gives false and 0 rather than the defaults,
    // since a default answers for an absent key, not for a failed conversion.
    const Row rows[] = {
        { "absent gives the default", std::nullopt, true, true, 0.5f, 0.5f },
        { "absent with false default", std::nullopt, false, false, 0.002f, 0.002f },
        { "stored false is present", QVariant(false), true, false, 0.5f, 0.0f },
        { "stored true", QVariant(true), false, true, 0.5f, 1.0f },
        { "zero", QVariant(0), true, false, 0.5f, 0.0f },
        { "non-zero integer", QVariant(3), false, true, 0.5f, 3.0f },
        { "fraction", QVariant(0.25), false, true, 0.5f, 0.25f },
        { "string YES", QVariant(QStringLiteral("YES")), false, true, 0.5f, 0.0f },
        { "string true", QVariant(QStringLiteral("true")), false, true, 0.5f, 0.0f },
        { "string no", QVariant(QStringLiteral("no")), true, false, 0.5f, 0.0f },
        { "numeric string", QVariant(QStringLiteral("0.75")), false, true, 0.5f, 0.75f },
        { "string zero", QVariant(QStringLiteral("0")), true, false, 0.5f, 0.0f },
        { "empty string", QVariant(QString()), true, false, 0.5f, 0.0f },
        { "array", QVariant(QVariantList { 1, 2 }), true, false, 0.5f, 0.0f },
        { "dictionary", QVariant(QVariantMap { { QStringLiteral("a"), 1 } }), true, false, 0.5f, 0.0f },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        store(QStringLiteral("k"), row.stored);
        EXPECT_EQ(defaultsBool(UserDefaults::standard(), QStringLiteral("k"), row.defaultBool), row.expectedBool);
        EXPECT_FLOAT_EQ(defaultsFloat(UserDefaults::standard(), QStringLiteral("k"), row.defaultFloat), row.expectedFloat);
    }
}

TEST_F(Settings, NumericAccessorsWithDefaults)
{
    struct Row {
        const char* name;
        QString key;
        Stored stored;
        // A function rather than a value: the accessor must run after the loop has stored this
        // row's value, not while the table is being built.
        std::function<double()> read;
        double expected;
    };
    // A stored zero is not treated alike everywhere: cleanupMinChars and restingBarOpacity return
    // it, while vadMinSpeechMs takes 0 and -5 as unusable and gives its default, 120. It is
    // stricter about type too: the text "300" and the fraction 150.5 also give 120, though
    // cleanupMinChars reads the text "80" as 80.
    const Row rows[] = {
        { "cleanupMinChars absent", SettingsKeys::cleanupMinChars.name(), std::nullopt,
            [] { return double(cleanupMinChars(UserDefaults::standard())); }, 50 },
        { "cleanupMinChars zero", SettingsKeys::cleanupMinChars.name(), QVariant(0),
            [] { return double(cleanupMinChars(UserDefaults::standard())); }, 0 },
        { "cleanupMinChars text", SettingsKeys::cleanupMinChars.name(), QVariant(QStringLiteral("80")),
            [] { return double(cleanupMinChars(UserDefaults::standard())); }, 80 },
        { "restingBarLength absent", SettingsKeys::restingBarLength.name(), std::nullopt,
            [] { return restingBarLength(UserDefaults::standard()); }, 44 },
        { "restingBarThickness absent", SettingsKeys::restingBarThickness.name(), std::nullopt,
            [] { return restingBarThickness(UserDefaults::standard()); }, 8 },
        { "restingBarRounding absent", SettingsKeys::restingBarRounding.name(), std::nullopt,
            [] { return restingBarRounding(UserDefaults::standard()); }, 1 },
        { "restingBarEdgeMargin absent", SettingsKeys::restingBarEdgeMargin.name(), std::nullopt,
            [] { return restingBarEdgeMargin(UserDefaults::standard()); }, 3 },
        { "restingBarOpacity absent", SettingsKeys::restingBarOpacity.name(), std::nullopt,
            [] { return restingBarOpacity(UserDefaults::standard()); }, 0.98 },
        { "restingBarOpacity stored 0", SettingsKeys::restingBarOpacity.name(), QVariant(0),
            [] { return restingBarOpacity(UserDefaults::standard()); }, 0 },
        { "overlayScale absent", SettingsKeys::overlayScale.name(), std::nullopt, [] { return overlayScale(UserDefaults::standard()); }, 1 },
        { "overlayScale bool", SettingsKeys::overlayScale.name(), QVariant(true), [] { return overlayScale(UserDefaults::standard()); }, 1 },
        { "hotkeyCustomKeyCode absent", SettingsKeys::hotkeyCustomKeyCode.name(), std::nullopt,
            [] { return double(hotkeyCustomKeyCode(UserDefaults::standard())); }, -1 },
        { "hotkeyCustomKeyCode 49", SettingsKeys::hotkeyCustomKeyCode.name(), QVariant(49),
            [] { return double(hotkeyCustomKeyCode(UserDefaults::standard())); }, 49 },
        { "vadMinSpeechMs absent", SettingsKeys::vadMinSpeechMs.name(), std::nullopt,
            [] { return double(vadMinSpeechMs(UserDefaults::standard())); }, 120 },
        { "vadMinSpeechMs 0", SettingsKeys::vadMinSpeechMs.name(), QVariant(0), [] { return double(vadMinSpeechMs(UserDefaults::standard())); },
            120 },
        { "vadMinSpeechMs -5", SettingsKeys::vadMinSpeechMs.name(), QVariant(-5), [] { return double(vadMinSpeechMs(UserDefaults::standard())); },
            120 },
        { "vadMinSpeechMs text", SettingsKeys::vadMinSpeechMs.name(), QVariant(QStringLiteral("300")),
            [] { return double(vadMinSpeechMs(UserDefaults::standard())); }, 120 },
        { "vadMinSpeechMs fraction", SettingsKeys::vadMinSpeechMs.name(), QVariant(150.5),
            [] { return double(vadMinSpeechMs(UserDefaults::standard())); }, 120 },
        { "vadMinSpeechMs 250", SettingsKeys::vadMinSpeechMs.name(), QVariant(250),
            [] { return double(vadMinSpeechMs(UserDefaults::standard())); }, 250 },
        { "vadSpeechPadMs absent", SettingsKeys::vadSpeechPadMs.name(), std::nullopt,
            [] { return double(vadSpeechPadMs(UserDefaults::standard())); }, 200 },
        { "vadSpeechPadMs 40", SettingsKeys::vadSpeechPadMs.name(), QVariant(40), [] { return double(vadSpeechPadMs(UserDefaults::standard())); },
            40 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Keys set by earlier rows stay in the store, so a row's result must not depend on the
        // other settings in the table.
        store(row.key, row.stored);
        EXPECT_DOUBLE_EQ(row.read(), row.expected);
    }
}

TEST_F(Settings, DictationLanguages)
{
    // The primary language is derived from both stored settings, so a row sets the two together
    // and checks all three readers against them.
    struct Row {
        const char* name;
        Stored language;
        Stored spoken;
        QString expectedLanguage;
        QStringList expectedSpoken;
        QString expectedPrimary;
    };
    // The primary language is the first spoken language left after filtering, else the dictation
    // language if that is a concrete code, else "it". In the filtered row "xx" is dropped, leaving
    // fr, en, fr, so "fr" wins over the stored "de"; "auto" and "misto" name no single language
    // and give "it". An unsupported code is just skipped, but one element that is not a string,
    // like the 3, makes the whole list read as empty.
    const Row rows[] = {
        { "all absent", std::nullopt, std::nullopt, QStringLiteral("it"), {}, QStringLiteral("it") },
        { "unsupported code", QVariant(QStringLiteral("ja")), std::nullopt, QStringLiteral("it"), {},
            QStringLiteral("it") },
        { "auto", QVariant(QStringLiteral("auto")), std::nullopt, QStringLiteral("auto"), {}, QStringLiteral("it") },
        { "misto", QVariant(QStringLiteral("misto")), QVariant(QVariantList {}), QStringLiteral("misto"), {},
            QStringLiteral("it") },
        { "supported code", QVariant(QStringLiteral("de")), std::nullopt, QStringLiteral("de"), {},
            QStringLiteral("de") },
        { "spoken filtered, order and duplicates kept", QVariant(QStringLiteral("de")),
            QVariant(QVariantList {
                QStringLiteral("xx"), QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("fr") }),
            QStringLiteral("de"), { QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("fr") },
            QStringLiteral("fr") },
        { "spoken not all strings", std::nullopt, QVariant(QVariantList { QStringLiteral("fr"), 3 }),
            QStringLiteral("it"), {}, QStringLiteral("it") },
        { "spoken not an array", QVariant(QStringLiteral("en")), QVariant(QStringLiteral("fr")), QStringLiteral("en"),
            {}, QStringLiteral("en") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        store(SettingsKeys::language.name(), row.language);
        store(SettingsKeys::spokenLanguages.name(), row.spoken);
        EXPECT_EQ(dictationLanguage(UserDefaults::standard()), row.expectedLanguage);
        EXPECT_EQ(spokenLanguages(UserDefaults::standard()), row.expectedSpoken);
        EXPECT_EQ(primaryDictationLanguage(UserDefaults::standard()), row.expectedPrimary);
    }
    // The setter filters as well: "nl" is dropped before storing. The check reads the raw array
    // from the store, because spokenLanguages() does its own filtering and would hide an
    // unsupported code that had been written.
    setSpokenLanguages(UserDefaults::standard(), { QStringLiteral("en"), QStringLiteral("nl"), QStringLiteral("it") });
    EXPECT_EQ(defaults().stringArray(SettingsKeys::spokenLanguages.name()),
        (QStringList { QStringLiteral("en"), QStringLiteral("it") }));
}

TEST_F(Settings, EnglishDictation)
{
    // English for a text that starts with "hello".
    class HelloIsEnglish final : public DictationLanguageCheck {
    public:
        // Gives no answer, rather than some other code, for text it does not recognise, such as
        // "ciao" below.
        std::optional<QString> languageOf(const QString& text) const override
        {
            // The explicit optional is needed because a plain QString and nullopt have no common
            // type for the conditional operator.
            return text.startsWith(QStringLiteral("hello")) ? std::optional(QStringLiteral("en")) : std::nullopt;
        }
    };
    const NullDictationLanguageCheck noCheck;
    // An explicit "en" settles the matter with neither a text nor a working check; "auto" needs
    // both before it can count as English.
    EXPECT_TRUE(isEnglishDictation(QStringLiteral("en"), std::nullopt, noCheck));
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("auto"), std::nullopt, noCheck));
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("auto"), QStringLiteral("hello there"), noCheck))
        << "without a language check nothing is guessed";
    const HelloIsEnglish check;
    EXPECT_TRUE(isEnglishDictation(QStringLiteral("auto"), QStringLiteral("hello there"), check));
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("auto"), QStringLiteral("ciao"), check));
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("auto"), QString(), check));
    // The chosen language wins over the text: the check would say "en" here, but the setting "it"
    // is not "auto", so the answer stays false.
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("it"), QStringLiteral("hello there"), check));
}

TEST_F(Settings, DictionaryTermsAreTrimmedLinesInOrder)
{
    // Split at the newlines this gives "  Toram \t", a blank line, "\tVeda  \r" and an empty tail.
    // Trimming also takes the carriage return of a CRLF ending, and the blank lines yield no
    // terms.
    writeSetting(defaults(), SettingsKeys::dictionary, QStringLiteral("  Toram \t\n\n\tVeda  \r\n"));
    EXPECT_EQ(dictionaryTerms(UserDefaults::standard()), (QStringList { QStringLiteral("Toram"), QStringLiteral("Veda") }));
    // Setting the user id is what signs an account in for these tests. The terms stored while
    // signed out are still there but do not serve as a fallback.
    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    EXPECT_TRUE(dictionaryTerms(UserDefaults::standard()).isEmpty()) << "a signed-in account has its own dictionary";
}

TEST_F(Settings, StyleTonesArePerAccount)
{
    const NullStylePackView noPack;
    // With no account set, the stored name is the bare key, which the raw read below relies on.
    EXPECT_EQ(styleToneSetting(StyleCategory::work).storedName(defaults()), QStringLiteral("styleTone-work"));
    EXPECT_EQ(styleTone(UserDefaults::standard(), StyleCategory::work, noPack), StyleTone::casual);
    setStyleTone(UserDefaults::standard(), StyleCategory::work, StyleTone::formal);
    EXPECT_EQ(defaults().object(QStringLiteral("styleTone-work")).toString(), QStringLiteral("formal"));
    EXPECT_EQ(styleTone(UserDefaults::standard(), StyleCategory::work, noPack), StyleTone::formal);

    // From here on the same calls use a key with an account suffix. The suffix follows from the
    // user id and not from the setting: dictationCount gets the same one for "abc" in a later
    // test. Changing how it is derived would cut accounts off from their stored values.
    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    EXPECT_EQ(styleToneSetting(StyleCategory::work).storedName(defaults()),
        QStringLiteral("styleTone-work.u7ce9b450de12eea"));
    // The "formal" saved while signed out does not carry over, so the account starts from the
    // default, casual.
    EXPECT_EQ(styleTone(UserDefaults::standard(), StyleCategory::work, noPack), StyleTone::casual);
    // Planted raw because setStyleTone takes a StyleTone and could not store an unknown word. An
    // unknown word reads as the default.
    plantStoredValue(defaults(), QStringLiteral("styleTone-work.u7ce9b450de12eea"), QStringLiteral("loud"));
    EXPECT_EQ(styleTone(UserDefaults::standard(), StyleCategory::work, noPack), StyleTone::casual);
    // "imported" is a valid tone that counts only while a style pack is present. The stored word
    // is the same for both checks; what changes the result is the view passed in.
    plantStoredValue(defaults(), QStringLiteral("styleTone-work.u7ce9b450de12eea"), QStringLiteral("imported"));
    EXPECT_EQ(styleTone(UserDefaults::standard(), StyleCategory::work, noPack), StyleTone::casual) << "no style pack installed";
    EXPECT_EQ(styleTone(UserDefaults::standard(), StyleCategory::work, FakeStylePack()), StyleTone::imported);
}

TEST_F(Settings, StringSettings)
{
    // Storage is on unless the stored text is exactly "none". The comparison is case-sensitive, so
    // "None" leaves it on, as does an absent key.
    EXPECT_TRUE(localDataStorageEnabled(UserDefaults::standard()));
    writeSetting(defaults(), SettingsKeys::localDataStorage, QStringLiteral("None"));
    EXPECT_TRUE(localDataStorageEnabled(UserDefaults::standard()));
    writeSetting(defaults(), SettingsKeys::localDataStorage, QStringLiteral("none"));
    EXPECT_FALSE(localDataStorageEnabled(UserDefaults::standard()));

    EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("it"));
    // A language the app does not offer reads as "it", the same as an absent key, while "pt" is
    // accepted.
    writeSetting(defaults(), SettingsKeys::appLanguage, QStringLiteral("ja"));
    EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("it"));
    writeSetting(defaults(), SettingsKeys::appLanguage, QStringLiteral("pt"));
    EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("pt"));

    EXPECT_EQ(modelMirrorBase(UserDefaults::standard()), std::nullopt);
    // Text that is empty after trimming counts as no mirror at all, so callers get nullopt and not
    // an empty base.
    writeSetting(defaults(), SettingsKeys::modelMirrorBase, QStringLiteral(" \t "));
    EXPECT_EQ(modelMirrorBase(UserDefaults::standard()), std::nullopt);
    // The leading tab goes, but the trailing blank stays because the newline after it is not
    // trimmed and shields it.
    writeSetting(defaults(), SettingsKeys::modelMirrorBase, QStringLiteral("\thttps://mirror.test/m \n"));
    EXPECT_EQ(modelMirrorBase(UserDefaults::standard()), QStringLiteral("https://mirror.test/m \n")) << "only blanks and tabs are trimmed";

    writeSetting(defaults(), SettingsKeys::uiHome, QStringLiteral("notch"));
    // The notch is home only if the setting says "notch" and a notched screen is present. The
    // setting is written first and the fake screen switched on later, so each condition is seen to
    // matter by itself.
    FakeNotchedScreen screens;
    EXPECT_FALSE(homeIsNotch(UserDefaults::standard(), screens)) << "no notched screen";
    EXPECT_FALSE(notchHomeExists(screens));
    screens.setPresent(true);
    EXPECT_TRUE(homeIsNotch(UserDefaults::standard(), screens));
    EXPECT_TRUE(notchHomeExists(screens));
    writeSetting(defaults(), SettingsKeys::uiHome, QStringLiteral("bar"));
    EXPECT_FALSE(homeIsNotch(UserDefaults::standard(), screens));
    EXPECT_TRUE(notchHomeExists(screens)) << "the notch exists whatever the home chosen";
    EXPECT_FALSE(homeIsNotch(UserDefaults::standard(), NullNotchedScreen())) << "no reading of the screens: no notch";
}

TEST_F(Settings, ContextOverrideMapsAreAllStringsOrEmpty)
{
    EXPECT_TRUE(contextOverrides(UserDefaults::standard()).isEmpty());
    // The mixed-case key has to come back unchanged: the lookup below uses the same spelling, and
    // QMap compares keys case-sensitively.
    writeSetting(defaults(), SettingsKeys::contextOverrides,
        QMap<QString, QString> { { QStringLiteral("Org.Gnome.Terminal"), QStringLiteral("terminal") } });
    EXPECT_EQ(contextOverrides(UserDefaults::standard()).value(QStringLiteral("Org.Gnome.Terminal")), QStringLiteral("terminal"));
    // The typed writer takes strings only, so the bad map is planted raw. The single 3 under "b"
    // discards the whole map, including the valid entry under "a".
    plantStoredValue(defaults(), SettingsKeys::contextOverrides.name(),
        QVariantMap { { QStringLiteral("a"), QStringLiteral("code") }, { QStringLiteral("b"), 3 } });
    EXPECT_TRUE(contextOverrides(UserDefaults::standard()).isEmpty());
    // A stored value of another type altogether reads as an empty map too, just like an absent
    // key.
    plantStoredValue(defaults(), SettingsKeys::contextOverrideNames.name(), QStringLiteral("not a map"));
    EXPECT_TRUE(contextOverrideNames(UserDefaults::standard()).isEmpty());
}

TEST_F(Settings, OnboardingIsPerEmail)
{
    // With no email there is nobody to mark, so the call must write nothing. Checking that the
    // store has no keys rules out a flag saved under a nameless key.
    markUserOnboarded(defaults());
    EXPECT_FALSE(isUserOnboarded(defaults()));
    EXPECT_TRUE(defaults().keys().isEmpty());
    // The email is trimmed and lower-cased before it becomes part of the key, so the same address
    // typed in another way finds the same flag. The raw key below pins that form.
    writeSetting(defaults(), SettingsKeys::authEmail, QStringLiteral("  Ada.Lovelace@Example.COM \n"));
    // Having an email is not enough; the earlier call without one must not count for this user.
    EXPECT_FALSE(isUserOnboarded(defaults()));
    markUserOnboarded(defaults());
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("userOnboarded.ada.lovelace@example.com")));
    EXPECT_TRUE(isUserOnboarded(defaults()));
}

TEST_F(Settings, CountersDatesAndTheDictationSwitch)
{
    EXPECT_EQ(dictationCount(UserDefaults::standard()), 0);
    setDictationCount(UserDefaults::standard(), 4);
    EXPECT_EQ(defaults().integerValue(SettingsKeys::dictationCount.name()), 4);
    // The count of 4 belongs to the signed-out key, so the account begins at 0 and its 9 goes
    // under the suffixed key.
    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    EXPECT_EQ(dictationCount(UserDefaults::standard()), 0);
    setDictationCount(UserDefaults::standard(), 9);
    EXPECT_EQ(defaults().integerValue(QStringLiteral("dictationCount.u7ce9b450de12eea")), 9);

    EXPECT_EQ(feedbackPromptLastShown(UserDefaults::standard()), std::nullopt);
    // Text that looks like a date is not converted: the setting reads as never shown unless a real
    // date is stored.
    plantStoredValue(defaults(), SettingsKeys::feedbackPromptLastShown.name(), QStringLiteral("2025-01-01"));
    EXPECT_EQ(feedbackPromptLastShown(UserDefaults::standard()), std::nullopt);
    const QDateTime when = QDateTime::fromString(QStringLiteral("2025-03-14T09:26:53Z"), Qt::ISODate);
    writeSetting(defaults(), SettingsKeys::feedbackPromptLastShown, when);
    // QDateTime compares points in time, so the value read back may use another time zone and
    // still match.
    EXPECT_EQ(feedbackPromptLastShown(UserDefaults::standard()), when);

    EXPECT_TRUE(defaultsBool(UserDefaults::standard(), SettingsKeys::dictationEnabled.name(), true));
    setDictationEnabled(UserDefaults::standard(), false);
    // The default passed is true, so reading false proves that the setter stored an explicit false
    // and did not just remove the key.
    EXPECT_FALSE(defaultsBool(UserDefaults::standard(), SettingsKeys::dictationEnabled.name(), true));
}
