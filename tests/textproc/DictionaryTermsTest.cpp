/*
 * Checks how the user's, team's, pack's and automatic terms merge into one list, and how the
 * stored lists are kept apart by account. The first test is a table that feeds the same inputs to
 * the merge and to the set of terms known only automatically. The second writes, reads and spoils
 * values in a store of its own.
 */
#include "core/SettingsKeys.h"
#include "textproc/DictionaryTerms.h"

#include "TestPrinters.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "support/PlantedDefaults.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(DictionaryTerms, CombinedListAndAutomaticOnlySet)
{
    struct Case {
        const char* name;
        // Sources in falling priority; a spelling from an earlier one hides the same word in a
        // later one, whatever its case.
        QStringList user, team, pack;
        QSet<QString> packLower;
        QStringList autoTerms;
        QStringList all;
        QSet<QString> autoOnly;
    };
    // In the "pack terms" row the automatic Qdrant is hidden by "qdrant" in packLower, which
    // leaves only "weaviate" in the set. The last row needs real Unicode lowercasing: a dotted
    // capital İ becomes an i followed by a combining dot.
    const Case cases[] = {
        { "nothing", {}, {}, {}, {}, {}, {}, {} },
        { "user term hides the automatic one", { "Kubernetes" }, {}, {}, {}, { "kubernetes", "Qdrant" },
            { "Kubernetes", "Qdrant" }, { "qdrant" } },
        { "team spelling wins", {}, { "FastAPI" }, {}, {}, { "fastapi" }, { "FastAPI" }, {} },
        { "two automatic spellings", {}, {}, {}, {}, { "Figma", "figma" }, { "Figma" }, { "figma" } },
        { "pack terms", {}, {}, { "Qdrant" }, { "qdrant" }, { "Qdrant", "Weaviate" }, { "Qdrant", "Weaviate" },
            { "weaviate" } },
        { "dotted capital and ß", { "İzmir" }, {}, {}, {}, { "i̇zmir", "Straße" }, { "İzmir", "Straße" }, { "straße" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DictionaryTerms::allDictionaryTerms(c.user, c.team, c.pack, c.autoTerms), c.all);
        EXPECT_EQ(DictionaryTerms::knownTermsLowercased(c.user, c.team, c.packLower, c.autoTerms), c.autoOnly);
    }
}

TEST(DictionaryTerms, StorageIsScopedByAccount)
{
    UserDefaults defaults(QDir(testHome()).filePath(QStringLiteral("defaults-test.json")));
    // The "anon" account uses the bare key; another account adds a dot and its id.
    EXPECT_EQ(DictionaryTerms::scopedKey(SettingsKeys::autoDictionary.name(), QStringLiteral("anon")),
        SettingsKeys::autoDictionary.name());
    EXPECT_EQ(DictionaryTerms::scopedKey(SettingsKeys::emergingTerms.name(), QStringLiteral("u1234")),
        QStringLiteral("emergingTerms.u1234"));
    DictionaryTerms::setAutoDictionaryTerms(defaults, QStringLiteral("u1234"), { "b", "a" });
    DictionaryTerms::setEmergingTermList(defaults, QStringLiteral("anon"), { "x" });
    // The list comes back in the order it was given, not sorted, and the write for u1234 leaves
    // the list of "anon" empty.
    EXPECT_EQ(DictionaryTerms::autoDictionaryTerms(defaults, QStringLiteral("u1234")), (QStringList { "b", "a" }));
    EXPECT_TRUE(DictionaryTerms::autoDictionaryTerms(defaults, QStringLiteral("anon")).isEmpty());
    EXPECT_EQ(DictionaryTerms::emergingTermList(defaults, QStringLiteral("anon")), QStringList { "x" });
    // Planted under the bare key, so it is "anon" that reads it: a stored value that is no list
    // counts as an empty list.
    plantStoredValue(defaults, SettingsKeys::autoDictionary.name(), 42);
    EXPECT_TRUE(DictionaryTerms::autoDictionaryTerms(defaults, QStringLiteral("anon")).isEmpty());
}
