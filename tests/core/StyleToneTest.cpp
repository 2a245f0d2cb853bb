#include "core/StyleTone.h"
#include "support/FakeStylePack.h"

#include <gtest/gtest.h>

TEST(StyleTones, RawValuesRoundTrip)
{
    for (const auto category : allStyleCategories)
        EXPECT_EQ(styleCategoryFromRaw(rawValue(category)), category);
    EXPECT_EQ(rawValue(StyleCategory::email), QStringLiteral("email"));
    EXPECT_EQ(styleCategoryFromRaw(QStringLiteral("Email")), std::nullopt);
    EXPECT_EQ(rawValue(StyleTone::imported), QStringLiteral("imported"));
}

TEST(StyleTones, ResolveAndPromptRule)
{
    struct Row {
        const char* name;
        std::optional<QString> stored;
        bool packInstalled;
        StyleTone expected;
    };
    const Row rows[] = {
        { "absent", std::nullopt, false, StyleTone::casual },
        { "unknown", QStringLiteral("loud"), false, StyleTone::casual },
        { "formal", QStringLiteral("formal"), false, StyleTone::formal },
        { "excited", QStringLiteral("excited"), true, StyleTone::excited },
        { "imported without a pack", QStringLiteral("imported"), false, StyleTone::casual },
        { "imported with a pack", QStringLiteral("imported"), true, StyleTone::imported },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resolveStyleTone(row.stored, FakeStylePack(row.packInstalled)), row.expected);
    }

    const QString prefix = QStringLiteral(
        "- FORMATTAZIONE FINALE (ha la precedenza su qualsiasi regola precedente su maiuscole e punteggiatura): ");
    const NullStylePackView noPack;
    const QString casual = stylePromptRule(StyleCategory::work, StyleTone::casual, noPack);
    EXPECT_TRUE(casual.startsWith(prefix + QStringLiteral("scrivi in stile INFORMALE")));
    EXPECT_TRUE(stylePromptRule(StyleCategory::personal, StyleTone::excited, noPack)
                    .contains(QStringLiteral("MOLTO INFORMALE")));
    EXPECT_TRUE(
        stylePromptRule(StyleCategory::email, StyleTone::excited, noPack).contains(QStringLiteral("ENTUSIASTA")));
    EXPECT_EQ(stylePromptRule(StyleCategory::work, StyleTone::imported, noPack), casual) << "no pack rules";

    const FakeStylePack acme(true, QStringLiteral("Acme"), { { StyleCategory::work, QStringLiteral("- Usa il noi") } });
    EXPECT_EQ(stylePromptRule(StyleCategory::work, StyleTone::imported, acme),
        prefix + QStringLiteral("scrivi seguendo le regole del pacchetto di stile aziendale «Acme»:\n- Usa il noi"));
    EXPECT_EQ(stylePromptRule(StyleCategory::email, StyleTone::imported, acme), casual);
}
