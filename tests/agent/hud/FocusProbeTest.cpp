/*
 * Runs focusModeActive against a temporary home that holds, or lacks,
 * Library/DoNotDisturb/DB/Assertions.json. The answer is true only for the row where an entry of
 * the data array has a non-empty storeAssertionRecords array of objects; a missing, malformed or
 * oddly shaped file reads as false.
 */
#include "HudTestSupport.h"

#include "agent/hud/FocusProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FocusProbeTest, ReadsTheAssertionsFile)
{
    const struct {
        const char* name;
        std::optional<QByteArray> content;
        bool active;
    } rows[] = {
        { "missing", std::nullopt, false },
        { "not json", "{nope", false },
        { "array at top", "[]", false },
        { "no data", R"({"other":[]})", false },
        { "data not array", R"({"data":{}})", false },
        { "empty records", R"({"data":[{"storeAssertionRecords":[]},{"x":1}]})", false },
        { "records not array", R"({"data":[{"storeAssertionRecords":{"a":1}}]})", false },
        { "one record", R"({"data":[{"storeAssertionRecords":[]},{"storeAssertionRecords":[{"a":1}]}]})", true },
        { "entry not object", R"({"data":[1,{"storeAssertionRecords":[1]}]})", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh home for each row keeps one row's file from reaching the next.
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        // No content means no file and no folder either, unlike content that is there but
        // unreadable as JSON.
        if (row.content) {
            const QString folder = home.filePath("Library/DoNotDisturb/DB");
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile file(folder + "/Assertions.json");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*row.content);
        }
        EXPECT_EQ(focusModeActive(home.path()), row.active);
    }
}
