// What a quit could not save waits in the state folder and is written to its place by the next start: a whole
// file replaced, appended lines after what the file holds, in the order kept; what still cannot be written stays.
#include "platform/UnsavedFallback.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QString freshFolder()
{
    return testHome() + QStringLiteral("/fallback-") + QUuid::createUuid().toString(QUuid::Id128);
}

QStringList keptFiles()
{
    return QDir(logsDirectory() + QStringLiteral("/unsaved")).entryList({ QStringLiteral("*.json") }, QDir::Files);
}

TEST(UnsavedFallback, WholeFilesAndAppendedLinesLandAtTheNextStartInTheirOrder)
{
    const QString folder = freshFolder();
    const QString settings = folder + QStringLiteral("/defaults.json");
    const QString journal = folder + QStringLiteral("/journal.jsonl");
    ASSERT_TRUE(writeFileAtomically(settings, "{\"old\": true}\n"));
    ASSERT_TRUE(writeFileAtomically(journal, "line 1\n"));
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("settings"), settings, { "{\"new\": true}\n", false }));
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("audios-sync"), journal, { "line 2\n", true }));
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("audios-sync"), journal, { "line 3\n", true }));
    // A later quit's whole snapshot of the same file replaces the earlier one.
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("settings"), settings, { "{\"newer\": true}\n", false }));
    EXPECT_EQ(UnsavedFallback::folder(), logsDirectory() + QStringLiteral("/unsaved"));
    EXPECT_EQ(keptFiles().size(), 2);

    const QStringList landed = UnsavedFallback::land();
    EXPECT_EQ(landed.size(), 2);
    EXPECT_EQ(readWholeFile(settings), QByteArray("{\"newer\": true}\n"));
    EXPECT_EQ(readWholeFile(journal), QByteArray("line 1\nline 2\nline 3\n"));
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_TRUE(UnsavedFallback::land().isEmpty()) << "landed twice";
}

TEST(UnsavedFallback, WhatStillCannotBeWrittenStaysForTheStartAfter)
{
    const QString folder = freshFolder();
    // A folder where the file should be: no write can replace it.
    const QString blocked = folder + QStringLiteral("/history.jsonl");
    ASSERT_TRUE(QDir().mkpath(blocked));
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("history"), blocked, { "record\n", false }));
    EXPECT_TRUE(UnsavedFallback::land().isEmpty());
    EXPECT_EQ(keptFiles().size(), 1);

    ASSERT_TRUE(QDir(blocked).removeRecursively());
    EXPECT_EQ(UnsavedFallback::land(), QStringList { blocked });
    EXPECT_EQ(readWholeFile(blocked), QByteArray("record\n"));
    EXPECT_TRUE(keptFiles().isEmpty());
}

} // namespace
