// What a quit could not save waits in the state folder as the changes it owed its file, and merges into the file
// when it lands: never over what the file holds that is newer, and a later quit adds to what is kept.
#include "platform/UnsavedFallback.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/UnsavedWrites.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QString freshFolder()
{
    return testHome() + QStringLiteral("/fallback-") + QUuid::createUuid().toString(QUuid::Id128);
}

QStringList keptFiles()
{
    return QDir(logsDirectory() + QStringLiteral("/unsaved")).entryList({ QStringLiteral("*.jsonl") }, QDir::Files);
}

QByteArray json(const char* text)
{
    return UnsavedMerge::objectItems(QJsonDocument::fromJson(QByteArray("{\"v\":") + text + "}").object())
        .front()
        .second;
}

QJsonObject objectIn(const QString& path)
{
    return QJsonDocument::fromJson(readWholeFile(path).value_or(QByteArray())).object();
}

TEST(UnsavedMerge, AChangeLandsOnlyWhereTheFileStillHoldsWhatItChangedAndEachQuitBuildsOnTheLast)
{
    const struct {
        const char* name;
        UnsavedItems file;
        UnsavedChanges kept;
        UnsavedItems expected;
        int newerInFile;
    } cases[] = {
        { "a new item is added after what the file holds", { { "bravo", "B" } }, { { "alpha", std::nullopt, "A" } },
            { { "bravo", "B" }, { "alpha", "A" } }, 0 },
        { "an item the file still holds as it was takes the change", { { "alpha", "A0" } }, { { "alpha", "A0", "A1" } },
            { { "alpha", "A1" } }, 0 },
        { "an item the file changed since keeps the newer", { { "alpha", "A2" } }, { { "alpha", "A0", "A1" } },
            { { "alpha", "A2" } }, 1 },
        { "a removal lands where the item is unchanged", { { "alpha", "A0" }, { "bravo", "B" } },
            { { "alpha", "A0", std::nullopt } }, { { "bravo", "B" } }, 0 },
        { "a removal leaves an item changed since", { { "alpha", "A2" } }, { { "alpha", "A0", std::nullopt } },
            { { "alpha", "A2" } }, 1 },
        { "a later quit's change follows the earlier one", {},
            { { "alpha", std::nullopt, "A1" }, { "alpha", std::nullopt, "A2" } }, { { "alpha", "A2" } }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnsavedItems items = c.file;
        const UnsavedMerge::Result result = UnsavedMerge::apply(items, c.kept);
        EXPECT_EQ(items, c.expected);
        EXPECT_EQ(result.newerInFile, c.newerInFile);
    }
    // What a store owes is what changed since the file was read: nothing for what is the same.
    EXPECT_EQ(UnsavedMerge::diff({ { "alpha", "A" }, { "gone", "G" } }, { { "alpha", "A" }, { "bravo", "B" } }),
        (UnsavedChanges { { "bravo", std::nullopt, "B" }, { "gone", "G", std::nullopt } }));
}

// Three runs of a settings-like file: the first quit keeps its change and a new key, a later run changes one of
// those keys in the file itself, and the start after merges: the newer key stays, the rest lands.
TEST(UnsavedFallback, KeptChangesLandAtTheStartOverNothingNewerAndAfterAnyEarlierQuitsChanges)
{
    const QString folder = freshFolder();
    const QString settings = folder + QStringLiteral("/defaults.json");
    const QString journal = folder + QStringLiteral("/journal.jsonl");
    ASSERT_TRUE(writeFileAtomically(settings, R"({"language": "it", "theme": "light"})"));
    ASSERT_TRUE(writeFileAtomically(journal, "line 1\n"));
    const QString form = UnsavedFallback::objectForm;
    // The first quit: the language and the theme changed, a key added.
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("settings"), settings,
        { { "language", json("\"it\""), json("\"de\"") }, { "theme", json("\"light\""), json("\"dark\"") },
            { "new", std::nullopt, json("1") } },
        form));
    // The second quit adds to it; it does not replace it.
    ASSERT_TRUE(
        UnsavedFallback::keep(QStringLiteral("settings"), settings, { { "other", std::nullopt, json("true") } }, form));
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("audios-sync"), journal, { { {}, std::nullopt, "line 2\n" } }));
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("audios-sync"), journal, { { {}, std::nullopt, "line 3\n" } }));
    EXPECT_EQ(UnsavedFallback::folder(), logsDirectory() + QStringLiteral("/unsaved"));
    // Meanwhile a run that could write changed the theme in the file itself: newer than the kept change.
    ASSERT_TRUE(writeFileAtomically(settings, R"({"language": "it", "theme": "blue"})"));

    const QStringList landed = UnsavedFallback::land();
    EXPECT_EQ(landed.size(), 2);
    const QJsonObject merged = objectIn(settings);
    EXPECT_EQ(merged.value(QStringLiteral("language")).toString(), QStringLiteral("de"));
    EXPECT_EQ(merged.value(QStringLiteral("theme")).toString(), QStringLiteral("blue")) << "older over newer";
    EXPECT_EQ(merged.value(QStringLiteral("new")).toInt(), 1);
    EXPECT_TRUE(merged.value(QStringLiteral("other")).toBool()) << "the second quit replaced the first";
    EXPECT_EQ(readWholeFile(journal), QByteArray("line 1\nline 2\nline 3\n"));
    EXPECT_TRUE(keptFiles().filter(QStringLiteral(".jsonl")).isEmpty());
    EXPECT_TRUE(UnsavedFallback::land().isEmpty()) << "landed twice";
}

// A start that cannot write the file keeps the journal and lands it as soon as the file takes it, during the run.
TEST(UnsavedFallback, WhatTheStartCannotWriteLandsDuringTheRunOnceItCan)
{
    const QString folder = freshFolder();
    // A folder where the file should be: no write can replace it.
    const QString blocked = folder + QStringLiteral("/snippets.json");
    ASSERT_TRUE(QDir().mkpath(blocked));
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("snippets"), blocked,
        { { "firma", std::nullopt, json("\"Saluti\"") } }, UnsavedFallback::objectForm));
    EXPECT_TRUE(UnsavedFallback::land().isEmpty());
    EXPECT_EQ(keptFiles().size(), 1);

    ASSERT_TRUE(QDir(blocked).removeRecursively());
    EXPECT_TRUE(UnsavedWrites::shared().retryNow()) << UnsavedWrites::shared().pending().join(u'\n').toStdString();
    EXPECT_EQ(objectIn(blocked).value(QStringLiteral("firma")).toString(), QStringLiteral("Saluti"));
    EXPECT_TRUE(keptFiles().isEmpty());
}

// Changes a store merges itself (the history) wait for it, and a quit after it took them replaces them with
// its own changes, which hold them.
TEST(UnsavedFallback, ChangesAStoreMergesWaitForItAndItsNextQuitReplacesWhatItTook)
{
    const QString path = freshFolder() + QStringLiteral("/history.jsonl");
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("history"), path, { { "A", std::nullopt, "alpha" } }));
    EXPECT_TRUE(UnsavedFallback::land().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(UnsavedFallback::take(path), (UnsavedChanges { { "A", std::nullopt, "alpha" } }));
    ASSERT_TRUE(UnsavedFallback::keep(
        QStringLiteral("history"), path, { { "A", std::nullopt, "alpha" }, { "B", std::nullopt, "bravo" } }));
    EXPECT_EQ(UnsavedFallback::take(path),
        (UnsavedChanges { { "A", std::nullopt, "alpha" }, { "B", std::nullopt, "bravo" } }));
    UnsavedFallback::landed(path);
    EXPECT_TRUE(UnsavedFallback::take(path).empty());
}

} // namespace
