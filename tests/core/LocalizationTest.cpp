/*
 * Checks how a text given in Italian and English becomes the chosen language's: through an exact
 * table entry, or through a pattern that captures values and puts them into a template, with
 * English when neither fits. Later cases follow the chosen language from the stored setting
 * through L10nState to translate, and from the desktop's locale list to a supported code.
 * L10nState and the pattern cache are shared by the whole process, so cases that touch them use
 * codes of their own or leave the language at Italian.
 */
#include "core/Localization.h"
#include "core/DesktopLanguage.h"
#include "core/SettingsKeys.h"

#include "DefaultsFixture.h"
#include "core/L10nState.h"
#include "core/QVPatterns.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

#include <thread>
#include <vector>

namespace {
// Stands in a table key wherever a value goes. The template names the same values {0}, {1} and so
// on, counted from the left of the key, so a translation may reorder them.
const QChar kMark(0x0001);

// Puts one mark between the two literals, or at the end when only one is given. A key with a
// second value gets its further mark by appending kMark to the result.
QString withMark(const char* before, const char* after = "")
{
    return QString::fromUtf8(before) + kMark + QString::fromUtf8(after);
}
} // namespace

TEST(Translate, FallBacksAndPlaceholders)
{
    // Two marks side by side after "Saved " leave an empty segment between them, which
    // PatternMatchRules shows can never match: nothing tells where the first value would stop. The
    // null text under "Empty" is there for the fallback row.
    L10nTable german {
        { QStringLiteral("Settings"), QStringLiteral("Einstellungen") },
        { QStringLiteral("Empty"), QString() },
        { withMark("Couldn't start recording: "), QStringLiteral("Aufnahme konnte nicht gestartet werden: {0}") },
        { withMark("Deleted ", " items"), QStringLiteral("{0} Einträge gelöscht") },
        { withMark("Deleted ", " items from ") + kMark, QStringLiteral("{0} Einträge aus {1} gelöscht") },
        { withMark("Saved ") + kMark, QStringLiteral("{1} {0} gespeichert") },
        { withMark("", " files"), QStringLiteral("{0} Dateien") },
        { withMark("Deleted ", " files"), QStringLiteral("{0} Dateien gelöscht") },
    };
    struct Row {
        const char* name;
        QString code;
        const L10nTable* table;
        QString english;
        QString expected;
    };
    // Each row has its own language code because built patterns stay with their code, as the cache
    // case below shows. "Deleted 3 files" fits two keys: " files" alone has 6 literal characters
    // and would give "Deleted 3 Dateien", while "Deleted " with " files" has 14 and gives "3
    // Dateien gelöscht". The order of trying therefore decides the text.
    const Row rows[] = {
        { "Italian ignores the table", QStringLiteral("it"), &german, QStringLiteral("Settings"),
            QStringLiteral("Impostazioni") },
        { "English as written", QStringLiteral("en"), &german, QStringLiteral("Settings"), QStringLiteral("Settings") },
        { "exact entry", QStringLiteral("de-exact"), &german, QStringLiteral("Settings"),
            QStringLiteral("Einstellungen") },
        { "no table", QStringLiteral("ja"), nullptr, QStringLiteral("Settings"), QStringLiteral("Settings") },
        { "empty value falls back", QStringLiteral("de-empty"), &german, QStringLiteral("Empty"),
            QStringLiteral("Empty") },
        { "missing entry", QStringLiteral("de-missing"), &german, QStringLiteral("Unknown"),
            QStringLiteral("Unknown") },
        { "one value at the end", QStringLiteral("de-one"), &german,
            QStringLiteral("Couldn't start recording: device busy"),
            QStringLiteral("Aufnahme konnte nicht gestartet werden: device busy") },
        { "longer literal wins", QStringLiteral("de-longer"), &german, QStringLiteral("Deleted 3 items from Inbox"),
            QStringLiteral("3 Einträge aus Inbox gelöscht") },
        { "both match: the longer literal wins", QStringLiteral("de-both"), &german, QStringLiteral("Deleted 3 files"),
            QStringLiteral("3 Dateien gelöscht") },
        { "shorter pattern still matches alone", QStringLiteral("de-shorter"), &german,
            QStringLiteral("Deleted 3 items"), QStringLiteral("3 Einträge gelöscht") },
        { "brace in a value means no match", QStringLiteral("de-brace"), &german,
            QStringLiteral("Couldn't start recording: {odd}"), QStringLiteral("Couldn't start recording: {odd}") },
        { "empty capture before the end", QStringLiteral("de-empty-capture"), &german,
            QStringLiteral("Couldn't start recording: "), QStringLiteral("Aufnahme konnte nicht gestartet werden: ") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the "Settings" rows have an Italian text that differs from the English, so they are
        // the ones that can tell a fallback to English from a fallback to Italian.
        const QString italian
            = row.english == QStringLiteral("Settings") ? QStringLiteral("Impostazioni") : row.english;
        EXPECT_EQ(translateWithTable(italian, row.english, row.code, row.table), row.expected);
    }
}

TEST(Translate, PatternMatchRules)
{
    struct Row {
        const char* name;
        QStringList segments;
        QString templateText;
        QString text;
        std::optional<QString> expected;
    };
    // The segments are the literals around the values: the first must open the text and the last
    // must close it. In "a and b and c" the split falls at the first " and ", so {0} is "a", {1}
    // is "b and c", and "{1}|{0}" gives "b and c|a". A template asking for a value that was not
    // captured, or a result that comes out empty, counts as no match, so the caller can fall back.
    const Row rows[] = {
        { "prefix must match", { QStringLiteral("A "), QString() }, QStringLiteral("x{0}"), QStringLiteral("B c"),
            std::nullopt },
        { "suffix must match", { QString(), QStringLiteral(" end") }, QStringLiteral("{0}!"), QStringLiteral("go stop"),
            std::nullopt },
        { "first occurrence splits", { QString(), QStringLiteral(" and "), QString() }, QStringLiteral("{1}|{0}"),
            QStringLiteral("a and b and c"), QStringLiteral("b and c|a") },
        { "empty middle segment never matches", { QStringLiteral("a"), QString(), QStringLiteral("b") },
            QStringLiteral("{0}{1}"), QStringLiteral("a1b"), std::nullopt },
        { "unfilled placeholder", { QStringLiteral("n="), QString() }, QStringLiteral("{0} {1}"), QStringLiteral("n=4"),
            std::nullopt },
        { "empty result", { QStringLiteral("x"), QString() }, QStringLiteral("{0}"), QStringLiteral("x"),
            std::nullopt },
        { "case-sensitive search", { QStringLiteral("File "), QStringLiteral(" Saved") }, QStringLiteral("{0} ok"),
            QStringLiteral("File a saved"), std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Filled by hand with segments already split, so these rows test match alone, without
        // buildPatterns or the cache.
        QVPatterns::Pattern pattern;
        pattern.segments = row.segments;
        pattern.templateText = row.templateText;
        EXPECT_EQ(QVPatterns::match(pattern, row.text), row.expected);
    }
}

TEST(Translate, PatternsSkipAllEmptyKeysAndSortByLiteralLength)
{
    // Two of the four keys give no pattern: the lone mark has no literal text and would match
    // anything, and "plain" has no mark, so it can only be an exact entry.
    L10nTable table {
        { QString(kMark), QStringLiteral("{0}") },
        { withMark("ab"), QStringLiteral("1") },
        { withMark("abcd ", " xy"), QStringLiteral("2") },
        { QStringLiteral("plain"), QStringLiteral("3") },
    };
    const auto patterns = QVPatterns::buildPatterns(table);
    // Stops the case here on a wrong size, since the next lines index the list.
    ASSERT_EQ(patterns.size(), 2u);
    // The weight is the literal length without the marks: "abcd " is 5 and " xy" is 3, so 8, ahead
    // of "ab" with 2. The heavier pattern comes first although the table lists it second.
    EXPECT_EQ(patterns[0].weight, 8);
    EXPECT_EQ(patterns[1].weight, 2);
}

TEST(Translate, PatternCacheIsBuiltOnceUnderManyThreads)
{
    // The threads capture this table and the counter by reference, so both must outlive the joins
    // below.
    L10nTable table { { withMark("Hello "), QStringLiteral("Hallo {0}") } };
    std::vector<std::thread> threads;
    std::atomic<int> matched { 0 };
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 200; ++j)
                if (QVPatterns::shared().translate(QStringLiteral("Hello Ada"), QStringLiteral("xx-threads"), table)
                    == QStringLiteral("Hallo Ada"))
                    ++matched;
        });
    for (auto& thread : threads)
        thread.join();
    // 8 threads times 200 calls: a single wrong or missing translation lowers the count.
    EXPECT_EQ(matched.load(), 1600);
    // The second call passes an empty table and must still get the same list, by address: once
    // built for a code, the patterns are not built again from whatever table comes later.
    EXPECT_EQ(&QVPatterns::shared().patterns(QStringLiteral("xx-threads"), table),
        &QVPatterns::shared().patterns(QStringLiteral("xx-threads"), {}));
}

TEST(Translate, LanguageTableAndNames)
{
    // The order is part of the check, and the loop below relies on "it" and "en" being the first
    // two.
    EXPECT_EQ(supportedLanguageCodes(),
        (QStringList { QStringLiteral("it"), QStringLiteral("en"), QStringLiteral("zh"), QStringLiteral("hi"),
            QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("bn"),
            QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("ur"), QStringLiteral("de") }));
    EXPECT_EQ(languageNativeName(QStringLiteral("pt")), QStringLiteral("Português"));
    EXPECT_EQ(languageNativeName(QStringLiteral("zh")), QStringLiteral("中文"));
    // A code without a name of its own is given back as it is.
    EXPECT_EQ(languageNativeName(QStringLiteral("nl")), QStringLiteral("nl"));
    // mid(2) leaves out Italian and English; each of the other ten must have a table.
    for (const auto& code : supportedLanguageCodes().mid(2)) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_NE(l10nTable(code), nullptr);
    }
    EXPECT_EQ(l10nTable(QStringLiteral("it")), nullptr);
    EXPECT_EQ(l10nTable(QStringLiteral("ja")), nullptr);
    EXPECT_EQ(substringFromOffset(QStringLiteral("abc"), 1), QStringLiteral("bc"));
    // An offset at the end or past it gives an empty text instead of failing.
    EXPECT_EQ(substringFromOffset(QStringLiteral("abc"), 3), QString());
    EXPECT_EQ(substringFromOffset(QStringLiteral("abc"), 9), QString());
}

class UILanguage : public DefaultsFixture { };

TEST_F(UILanguage, StoredUnknownLanguageShowsEnglish)
{
    writeSetting(defaults(), SettingsKeys::appLanguage, QStringLiteral("ja"));
    // The shared state reads appLanguage once, at its first use, which may have been an earlier case's:
    // it is given the stored code as a launch would, and put back to Italian for the cases after this one.
    const QString stored = defaults().stringValue(SettingsKeys::appLanguage.name()).value_or(QString());
    L10nState::shared().setLang(stored);
    // A shared_ptr calls its deleter even when it holds null, so this runs on leaving the case,
    // after a failed expectation too.
    const std::shared_ptr<void> italianAgain(nullptr, [](void*) { L10nState::shared().setLang(QStringLiteral("it")); });
    // The state keeps the unknown code as stored, and translate then falls back to English, while
    // appLanguage answers Italian for the same stored value.
    EXPECT_EQ(L10nState::shared().lang(), QStringLiteral("ja"));
    EXPECT_EQ(translate(QStringLiteral("Impostazioni"), QStringLiteral("Settings")), QStringLiteral("Settings"));
    EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("it"));
}

TEST_F(UILanguage, SetAppLanguageStoresUpdatesAndPosts)
{
    int posts = 0;
    QObject listener;
    // The listener is declared after the counter, so it is destroyed first and its connection ends
    // while the counter still exists.
    QObject::connect(&L10nState::shared(), &L10nState::langChanged, &listener, [&] { ++posts; });
    // An unsupported code is refused whole: nothing is stored and no signal goes out.
    setAppLanguage(QStringLiteral("xx"));
    EXPECT_FALSE(defaults().contains(SettingsKeys::appLanguage.name()));
    EXPECT_EQ(posts, 0);

    setAppLanguage(QStringLiteral("en"));
    EXPECT_EQ(defaults().stringValue(SettingsKeys::appLanguage.name()), QStringLiteral("en"));
    EXPECT_EQ(L10nState::shared().lang(), QStringLiteral("en"));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(translate(QStringLiteral("Impostazioni"), QStringLiteral("Settings")), QStringLiteral("Settings"));
    // A language passed explicitly wins over the current one, which is English here.
    EXPECT_EQ(translate(QStringLiteral("Impostazioni"), QStringLiteral("Settings"), QStringLiteral("it")),
        QStringLiteral("Impostazioni"));

    // From another thread the store is written at once, the state on the main thread later.
    std::thread([] { setAppLanguage(QStringLiteral("it")); }).join();
    EXPECT_EQ(defaults().stringValue(SettingsKeys::appLanguage.name()), QStringLiteral("it"));
    // The join above means the update is already queued, and this call delivers it. It also leaves
    // the shared state Italian again.
    QCoreApplication::processEvents();
    EXPECT_EQ(L10nState::shared().lang(), QStringLiteral("it"));
    EXPECT_EQ(posts, 2);
}

namespace {
// The desktop's languages, most wanted first, as the session's locale lists them: the first of the twelve wins.
TEST(Translate, TheDesktopsLocaleChoosesTheInterfaceLanguage)
{
    struct Case {
        const char* name;
        QStringList desktop;
        const char* expected;
    };
    // Region, script, encoding and modifier are all dropped, with either separator: "ur_PK@latin"
    // gives "ur". An unsupported entry is passed over, so Japanese then German gives "de"; when no
    // entry is left the answer is English, not Italian.
    const std::vector<Case> cases = {
        { "Arabic of Egypt", { QStringLiteral("ar-EG") }, "ar" },
        { "Russian with an encoding", { QStringLiteral("ru_RU.UTF-8") }, "ru" },
        { "Brazilian Portuguese", { QStringLiteral("pt-BR"), QStringLiteral("pt") }, "pt" },
        { "Chinese script subtag", { QStringLiteral("zh-Hans-CN") }, "zh" },
        { "Italian", { QStringLiteral("it-IT") }, "it" },
        { "Japanese then German", { QStringLiteral("ja-JP"), QStringLiteral("de-DE") }, "de" },
        { "Japanese only", { QStringLiteral("ja-JP") }, "en" },
        { "the C locale", { QStringLiteral("C") }, "en" },
        { "nothing", {}, "en" },
        { "a modifier", { QStringLiteral("ur_PK@latin") }, "ur" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(interfaceLanguageFor(c.desktop), QString::fromLatin1(c.expected));
    }
}
} // namespace
