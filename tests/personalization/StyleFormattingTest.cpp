/*
 * Pins down how dictated text is finished for the program it goes to. An application identifier
 * picks a category, and category and tone together decide the first letter, the closing mark and
 * whether sentences start in lowercase. Tables of input and expected output cover the common
 * paths, and separate cases cover email closings, the small text helpers and the fallback when no
 * style pack is installed.
 */
#include "core/Settings.h"
#include "personalization/PackStore.h"
#include "personalization/StoredStylePack.h"
#include "personalization/StyleFormatting.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {
using namespace StyleFormatting;

// Letter case is ignored, but a longer identifier does not inherit the category of its beginning:
// "com.apple.mailx" is not mail. A missing and an empty identifier both give the catch-all
// category.
TEST(StyleFormatting, CategoryComesFromTheWholeIdentifier)
{
    const struct {
        std::optional<QString> id;
        StyleCategory category;
    } rows[] = {
        { QStringLiteral("COM.APPLE.MAIL"), StyleCategory::email },
        { QStringLiteral("com.apple.mailx"), StyleCategory::other },
        { std::nullopt, StyleCategory::other },
        { QString(), StyleCategory::other },
        { QStringLiteral("com.microsoft.teams2"), StyleCategory::work },
        { QStringLiteral("com.apple.MobileSMS"), StyleCategory::personal },
        { QStringLiteral("org.whispersystems.signal-desktop"), StyleCategory::personal },
        // On Linux the desktop-file id of the program stands in for its macOS identifier.
        { QStringLiteral("org.gnome.Geary"), StyleCategory::email },
        { QStringLiteral("com.slack.Slack"), StyleCategory::work },
        { QStringLiteral("org.telegram.desktop"), StyleCategory::personal },
        { QStringLiteral("org.gnome.TextEditor"), StyleCategory::other },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(categoryForBundleID(row.id), row.category);
    }
}

// Formal turns a lone final "!" into a period but leaves "?", ":", and both forms of ellipsis.
// Casual drops the final period and raises only the first letter, so "a dopo" stays lowercase
// after its period. Excited ends with "!" at work, while in personal messages it lowers sentence
// starts, leaves words in capitals such as "DOMANI" and drops the last period. Imported changes
// nothing.
TEST(StyleFormatting, FinishingFollowsTheTone)
{
    const struct {
        StyleCategory category;
        StyleTone tone;
        const char* in;
        const char* out;
    } rows[] = {
        { StyleCategory::other, StyleTone::formal, "grazie mille", "Grazie mille." },
        { StyleCategory::other, StyleTone::formal, "ok!", "Ok." },
        { StyleCategory::other, StyleTone::formal, "vieni?", "Vieni?" },
        { StyleCategory::other, StyleTone::formal, "allora...", "Allora..." },
        { StyleCategory::other, StyleTone::formal, "nota:", "Nota:" },
        { StyleCategory::other, StyleTone::casual, "ciao. a dopo.", "Ciao. a dopo" },
        { StyleCategory::work, StyleTone::excited, "Fatto.", "Fatto!" },
        { StyleCategory::work, StyleTone::excited, "Fatto", "Fatto!" },
        { StyleCategory::work, StyleTone::excited, "Fatto!", "Fatto!" },
        { StyleCategory::work, StyleTone::excited, "Davvero?", "Davvero?" },
        { StyleCategory::personal, StyleTone::excited, "Ciao da Roma. Ci vediamo DOMANI. OK.",
            "ciao da Roma. ci vediamo DOMANI. OK" },
        { StyleCategory::other, StyleTone::casual, "", "" },
        { StyleCategory::other, StyleTone::formal, "fine  \n\n", "Fine." },
        { StyleCategory::other, StyleTone::imported, "non toccare.", "non toccare." },
        { StyleCategory::other, StyleTone::formal, "tutto ok…", "Tutto ok…" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(format(QString::fromUtf8(row.in), row.category, row.tone), QString::fromUtf8(row.out));
    }
    // Text made only of blanks comes back untouched, unlike "fine" above, which loses its trailing
    // blanks and gains a period.
    EXPECT_EQ(finishEnding(QStringLiteral("  \n "), StyleCategory::other, StyleTone::formal), QStringLiteral("  \n "));
    // Lowercase needs both the personal category and the excited tone; changing either one turns
    // it off.
    EXPECT_TRUE(isAllLowercase(StyleCategory::personal, StyleTone::excited));
    EXPECT_FALSE(isAllLowercase(StyleCategory::work, StyleTone::excited));
    EXPECT_FALSE(isAllLowercase(StyleCategory::personal, StyleTone::casual));
}

TEST(StyleFormatting, AnEmailClosingIsKeptApart)
{
    // Formal: the body ends with a period, the blank line stays, the closing loses its final marks.
    EXPECT_EQ(format(QStringLiteral("ecco il materiale!\n\nCordiali saluti!."), StyleCategory::email, StyleTone::formal)
                  .toStdString(),
        "Ecco il materiale.\n\nCordiali saluti");
    // Casual with the closing on the same line: the body keeps its period, only its first letter rises.
    EXPECT_EQ(
        format(QStringLiteral("ecco tutto. Cordiali saluti."), StyleCategory::email, StyleTone::casual).toStdString(),
        "Ecco tutto. Cordiali saluti");
}

TEST(StyleFormatting, SmallPassesAndScalars)
{
    // The search passes over digits and spaces until it meets a letter, so the verb is raised even
    // though the text starts with a number.
    EXPECT_EQ(capitalizeFirstLetter(QStringLiteral("42 è così")), QStringLiteral("42 È così"));
    // The capital of ß is two letters, so the result is longer than the input and cannot be
    // written over one character in place.
    EXPECT_EQ(capitalizeFirstLetter(QStringLiteral("ßtraße")), QStringLiteral("SStraße"));
    // Only the end of the text counts: a trailing space shields the marks before it.
    EXPECT_EQ(trimClosingPunctuation(QStringLiteral("Saluti!!. ")), QStringLiteral("Saluti!!."));
    EXPECT_EQ(trimClosingPunctuation(QStringLiteral("Saluti!.")), QStringLiteral("Saluti"));
    EXPECT_EQ(firstUnicodeScalar(QString()), std::nullopt);
    // The emoji takes two UTF-16 units, which must be joined into one scalar rather than returned
    // as the first half.
    EXPECT_EQ(firstUnicodeScalar(QStringLiteral("😀a")), std::optional<char32_t>(U'😀'));
}

TEST(StyleFormatting, StoredToneResolvesImportedOnlyWithAPack)
{
    const StoredStylePack stored;
    // The outcome for "imported" depends on whether a pack is installed, so one left by an earlier
    // test must go first.
    StylePacks::remove(UserDefaults::standard());
    EXPECT_EQ(resolveStyleTone(std::nullopt, stored), StyleTone::casual);
    EXPECT_EQ(resolveStyleTone(QString(), stored), StyleTone::casual);
    // Stored names are matched with their exact case; the capital F makes this an unknown tone,
    // which falls back to casual.
    EXPECT_EQ(resolveStyleTone(QStringLiteral("Formal"), stored), StyleTone::casual);
    EXPECT_EQ(resolveStyleTone(QStringLiteral("imported"), stored), StyleTone::casual);
    // The prompt rule falls back the same way: with no pack to quote, the imported tone gives the
    // casual wording.
    EXPECT_EQ(stylePromptRule(StyleCategory::work, StyleTone::imported, stored),
        stylePromptRule(StyleCategory::work, StyleTone::casual, stored));
}
} // namespace
