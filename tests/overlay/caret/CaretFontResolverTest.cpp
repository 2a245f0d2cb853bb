/*
 * Checks how the font at the caret is worked out from two sources: what the focused element
 * reports, marked ax, and a set of rules by application, window title and editor settings, marked
 * tabella. Reported values win and the rules can fill in a missing size. The answer is kept for
 * two seconds and logged, and finally turned into the indicator's own font. The list of installed
 * families and the configuration folder are passed in, so the results do not depend on the
 * machine.
 */
#include "overlay/caret/CaretFontResolver.h"

#include "FakeCaretAccess.h"
#include "support/LogLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The returned function holds its own copy of the list, because it is called long after the
// argument is gone. Names match without regard to case, and an empty list means that nothing is
// installed.
CaretFontResolver::FamilyInstalled installed(QStringList families)
{
    return [families](const QString& family) {
        return std::any_of(families.cbegin(), families.cend(),
            [&](const QString& f) { return f.compare(family, Qt::CaseInsensitive) == 0; });
    };
}

// Builds the answer expected from the rules, which always carry medium weight and the tabella mark
// in these tests.
CaretFontChoice table(std::optional<QString> family, double size, bool monospace)
{
    return { std::move(family), size, QFont::Medium, monospace, QStringLiteral("tabella") };
}
} // namespace

TEST(CaretFontResolver, ApplicationRules)
{
    // One resolver with fonts and one with none, to show that a missing family drops only the
    // family: size and the monospace flag survive.
    const CaretFontResolver withFonts(installed({ "Arial", "Menlo", "Helvetica", "Fira Code" }), QString());
    const CaretFontResolver bare(installed({}), QString());
    struct Row {
        const char* name;
        // A reference, so both resolvers must outlive the table.
        const CaretFontResolver& resolver;
        QString appId;
        std::optional<QString> title;
        // The text of the settings file itself, not its path; no file is read in this test.
        std::optional<QString> settings;
        std::optional<CaretFontChoice> expected;
    };
    // In a browser the window title decides, and any other page still gets size 13. For the editor
    // the families are tried in order: Not Here is not installed, so Fira Code is taken. With
    // generic names only, the rules offer Menlo, or no family if that is missing too. An unknown
    // application gives no answer at all, which differs from an answer without a family.
    const Row rows[] = {
        { "online document editor in a browser", withFonts, "org.mozilla.firefox", "Budget – Google Docs", std::nullopt,
            table(QStringLiteral("Arial"), 11, false) },
        { "its Italian name", withFonts, "com.google.chrome", "Budget - Documenti Google", std::nullopt,
            table(QStringLiteral("Arial"), 11, false) },
        { "mail tab", withFonts, "org.mozilla.firefox", "Inbox (3) - Gmail", std::nullopt,
            table(QStringLiteral("Arial"), 13, false) },
        { "mail tab without Arial", bare, "org.mozilla.firefox", "Gmail", std::nullopt,
            table(std::nullopt, 13, false) },
        { "any other page", withFonts, "org.mozilla.firefox", "News", std::nullopt, table(std::nullopt, 13, false) },
        { "editor: the first installed family of the settings", withFonts, "code", std::nullopt,
            R"({ "editor.fontFamily": "'Not Here', 'Fira Code', monospace" })",
            table(QStringLiteral("Fira Code"), 12, true) },
        { "editor settings with generic families only", withFonts, "code", std::nullopt,
            R"({"editor.fontFamily" : "monospace"})", table(QStringLiteral("Menlo"), 12, true) },
        { "editor without settings or Menlo", bare, "code", std::nullopt, std::nullopt, table(std::nullopt, 12, true) },
        { "word processor without its fonts", bare, "com.microsoft.word", std::nullopt, std::nullopt,
            table(std::nullopt, 12, false) },
        { "table row with a family", withFonts, "com.apple.mail", std::nullopt, std::nullopt,
            table(QStringLiteral("Helvetica"), 12, false) },
        { "table row with a monospace family takes the family's flag", withFonts, "kitty", std::nullopt, std::nullopt,
            table(QStringLiteral("Menlo"), 12, true) },
        { "table row without a family keeps its flag", bare, "org.gnome.terminal", std::nullopt, std::nullopt,
            table(std::nullopt, 11, true) },
        { "unknown application", withFonts, "org.example.unknown", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.resolver.tableFontChoice(row.appId, row.title, row.settings), row.expected);
    }
}

// Covers reading the family list out of the settings text, then finding the settings file for an
// application.
TEST(CaretFontResolver, EditorSettings)
{
    // The list is split at commas, quotes are removed, and blank entries and generic names such as
    // serif are dropped.
    EXPECT_EQ(CaretFontResolver::editorFontFamilies(R"({"editor.fontFamily": "'JetBrains Mono', ,Hack, serif"})"),
        (QStringList { "JetBrains Mono", "Hack" }));
    EXPECT_EQ(CaretFontResolver::editorFontFamilies(R"({"editor.fontSize": 14})"), std::nullopt);
    // When only generic names remain the result is absent, not an empty list, just as when the key
    // is missing.
    EXPECT_EQ(CaretFontResolver::editorFontFamilies(R"({"editor.fontFamily": "monospace, system-ui"})"), std::nullopt);

    // The folder need not exist: only the path is put together here.
    const CaretFontResolver resolver(installed({}), QStringLiteral("/config"));
    EXPECT_EQ(resolver.editorSettingsPath(QStringLiteral("code")), QStringLiteral("/config/Code/User/settings.json"));
    EXPECT_EQ(resolver.editorSettingsPath(QStringLiteral("com.microsoft.vscodeinsiders")),
        QStringLiteral("/config/Code - Insiders/User/settings.json"));
    EXPECT_EQ(resolver.editorSettingsPath(QStringLiteral("com.codeium.windsurf")),
        QStringLiteral("/config/Windsurf/User/settings.json"));
    // An application that is not one of the known editors has no settings path.
    EXPECT_EQ(resolver.editorSettingsPath(QStringLiteral("org.mozilla.firefox")), std::nullopt);
}

TEST(CaretFontResolver, AttributesAreNormalised)
{
    using F = CaretFontResolver;
    // A system alias is not a family one can ask for by name, so it becomes an absent family,
    // while size and weight stay.
    EXPECT_EQ(F::makeAXFontChoice(QStringLiteral(".AppleSystemUIFont"), 13.0, false, 400),
        (CaretFontChoice { std::nullopt, 13.0, 400, false, QStringLiteral("ax") }));
    // The name also settles the flag: false is passed in, yet SF Mono comes out as monospace.
    EXPECT_EQ(F::makeAXFontChoice(QStringLiteral("SF Mono"), std::nullopt, false, 400),
        (CaretFontChoice { std::nullopt, std::nullopt, 400, true, QStringLiteral("ax") }));
    // A size of 1 or 200 is dropped as unusable. The family keeps the choice alive, so the result
    // can be dereferenced.
    EXPECT_EQ(F::makeAXFontChoice(QStringLiteral("Serifa"), 1.0, false, 400)->size, std::nullopt);
    EXPECT_EQ(F::makeAXFontChoice(QStringLiteral("Serifa"), 200.0, false, 400)->size, std::nullopt);
    // The size is dropped first, which leaves only the weight, and then the whole choice goes.
    EXPECT_EQ(F::makeAXFontChoice(std::nullopt, 1.0, false, 700), std::nullopt) << "only a weight is no choice";
    EXPECT_EQ(F::fontChoiceFromAttributes(CaretAccess::Font { std::nullopt, std::nullopt, 700 }), std::nullopt);
}

// Follows one resolver through a series of calls. Their order matters: each step relies on the
// answer cached and the lines logged by the steps before it.
TEST(CaretFontResolver, MergesCachesAndLogs)
{
    QTemporaryDir config;
    // Opening a file for writing does not create its folders, so they are made first.
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("Code/User"))));
    QFile settings(config.filePath(QStringLiteral("Code/User/settings.json")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"editor.fontFamily": "Fira Code"})");
    // Closing flushes the text to disk before the resolver reads it.
    settings.close();
    CaretFontResolver resolver(installed({ "Fira Code" }), config.path());

    auto data = std::make_shared<FakeElementData>();
    // The application reports a family without a size: the size comes from the rules.
    data->fonts.insert(2, CaretAccess::Font { QStringLiteral("Some Serif"), std::nullopt, 500 });
    // The element shares its data with the test, so later changes to the fonts are what it reports
    // next.
    FakeElement element(data);
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    // Taken before the first call, so that the counts below start with that call's line.
    const LogMark mark;
    // The caret is at 3 and the font is stored at 2: the character before the caret decides.
    const auto first = resolver.resolve(&element, 3, QStringLiteral("code"), std::nullopt, t0);
    // Only the size comes from the rules. The monospace flag stays false although the rules for
    // this editor say true, and the mark stays ax.
    EXPECT_EQ(first, (CaretFontChoice { QStringLiteral("Some Serif"), 12.0, 500, false, QStringLiteral("ax") }));
    EXPECT_EQ(mark.linesWith(QStringLiteral("caret font: famiglia=Some Serif corpo=12.0 via=ax")).size(), 1);

    // Within 2 s the same answer, without a log line, even though the text changed font.
    data->fonts.insert(2, CaretAccess::Font { QStringLiteral("Other"), 30.0, 500 });
    // 1999 ms is still inside the two seconds; at exactly 2000 ms, below, the font is read again.
    EXPECT_EQ(resolver.resolve(&element, 3, QStringLiteral("code"), std::nullopt, t0.addMSecs(1999)), first);
    EXPECT_EQ(mark.linesWith(QStringLiteral("caret font:")).size(), 1);
    // Two seconds later it is read again.
    EXPECT_EQ(resolver.resolve(&element, 3, QStringLiteral("code"), std::nullopt, t0.addMSecs(2000))->size, 30.0);
    // A system alias keeps the family absent although the rules name one.
    data->fonts.insert(2, CaretAccess::Font { QStringLiteral("System Font Regular"), 15.0, 400 });
    // Another title is passed, and the font is read anew although t0 is no later than the previous
    // answer.
    EXPECT_EQ(resolver.resolve(&element, 3, QStringLiteral("code"), QStringLiteral("alias"), t0),
        (CaretFontChoice { std::nullopt, 15.0, 400, false, QStringLiteral("ax") }));
    // No element: the rules alone.
    EXPECT_EQ(resolver.resolve(nullptr, 0, QStringLiteral("code"), QStringLiteral("t"), t0),
        table(QStringLiteral("Fira Code"), 12, true));
    // Nothing known: an absent answer, logged as the fall-back.
    EXPECT_EQ(resolver.resolve(nullptr, 0, std::nullopt, std::nullopt, t0), std::nullopt);
    // With no choice at all, the line names the brand look as family and a dash as size.
    EXPECT_EQ(mark.linesWith(QStringLiteral("caret font: famiglia=marchio corpo=— via=ripiego")).size(), 1);
}

// The size is held between 10 and 20 whatever the text under the caret uses, so the label stays
// readable and fits its panel.
TEST(CaretFontResolver, IndicatorFontStaysBetween10And20)
{
    const CaretFontChoice big { std::nullopt, 40.0, 500, false, QStringLiteral("ax") };
    const CaretFontChoice small { std::nullopt, 6.0, 500, true, QStringLiteral("ax") };
    struct Row {
        const char* name;
        std::optional<CaretFontChoice> choice;
        double scale;
        double size;
    };
    // Without a choice the size follows the scale: 13.65 at 1.3 is 10.5 × 1.3 and rounds to 14,
    // while at 0.5 it would be 5.25 and is raised to 10.
    const Row rows[] = {
        { "large text", big, 2.08, 20 },
        { "small text", small, 0.975, 10 },
        { "brand look (13.65, in whole pixels)", std::nullopt, 1.3, 14 },
        { "brand look at the smallest scale", std::nullopt, 0.5, 10 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Logical pixels, as every other length of the overlays: never a point size that grows with the dpi.
        const QFont font = CaretFontResolver::makeIndicatorFont(row.choice, row.scale);
        EXPECT_EQ(font.pixelSize(), int(row.size));
        // Qt reports a negative point size for a font that was set in pixels.
        EXPECT_LT(font.pointSizeF(), 0) << "sized in points";
    }
    EXPECT_EQ(CaretFontResolver::makeIndicatorFont(std::nullopt, 1).weight(), QFont::DemiBold);
    // An absent family in a monospace choice is logged as sistema-mono, so the line still tells it
    // from the brand look, and an absent size as a dash.
    EXPECT_EQ(CaretFontResolver::fontLogLine(CaretFontChoice { std::nullopt, std::nullopt, 500, true, "tabella" }),
        QStringLiteral("caret font: famiglia=sistema-mono corpo=— via=tabella"));
}
