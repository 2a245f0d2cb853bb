/*
 * Checks the reward log, a file that holds one JSON object per line. The append tests write to a
 * path of their own and read the bytes back, so they share no files. Scoring and the lookup of
 * kept ids work on bytes in memory, and skip lines they cannot decode. The last tests cover the
 * score logged from a background thread and the trimming done by an append once the file is full.
 */
#include "learning/RewardStats.h"

#include "platform/AtomicFile.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The half second shows that timestamps are written in whole seconds: 10:20:30.500 becomes
// "10:20:30Z".
const QDateTime kNow(QDate(2025, 3, 1), QTime(10, 20, 30, 500), Qt::UTC);

QString freshLog()
{
    // Neither the random folder nor its data subfolder exists yet, so the first append has to
    // create both.
    return QDir(testHome())
        .filePath(
            QStringLiteral("reward-%1/data/reward-log.jsonl").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

QByteArray lines(std::initializer_list<const char*> kinds)
{
    // The kind is pasted in without escaping, so only plain words may be passed.
    QByteArray out;
    for (const char* kind : kinds)
        out += QByteArray(R"({"ts":"2025-03-01T10:20:30Z","app":"x","kind":")") + kind + "\"}\n";
    return out;
}

TEST(RewardStats, TheFirstAppendCreatesTheFolderAndOneLine)
{
    const QString file = freshLog();
    RewardStats::append(file, QStringLiteral("Telegram"), RewardSignal { "a", "a", 0.0, "kept" },
        QStringLiteral("keys"), QStringLiteral("ID-1"), kNow);
    const QByteArray contents = readWholeFile(file).value_or(QByteArray());
    // The closing newline is what lets the next append start on a line of its own.
    ASSERT_TRUE(contents.endsWith('\n'));
    EXPECT_EQ(contents.count('\n'), 1);
    const QJsonObject object = QJsonDocument::fromJson(contents).object();
    // The whole object is compared, so an extra field fails too: the inserted and kept texts must
    // not reach the log.
    EXPECT_EQ(object,
        (QJsonObject { { "ts", "2025-03-01T10:20:30Z" }, { "app", "Telegram" }, { "kind", "kept" },
            { "editRatio", 0.0 }, { "why", "keys" }, { "id", "ID-1" } }));
}

TEST(RewardStats, AbsentFieldsAreLeftOut)
{
    const QString file = freshLog();
    RewardStats::append(file, std::nullopt, RewardSignal { "a", std::nullopt, 0.3, "trimmed" }, {}, {}, kNow);
    RewardStats::append(file, std::nullopt, RewardSignal { "a", std::nullopt, std::nullopt, "unknown" }, {}, {}, kNow);
    const QList<QByteArray> written = readWholeFile(file).value_or(QByteArray()).split('\n');
    // The closing newline leaves an empty last piece, so two lines split into three.
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(written[0]).object().keys(), (QStringList { "app", "editRatio", "kind", "ts" }));
    // The app is the exception: when absent it is written as a placeholder, not left out.
    EXPECT_EQ(QJsonDocument::fromJson(written[0]).object().value("app").toString(), QStringLiteral("sconosciuta"));
    EXPECT_EQ(QJsonDocument::fromJson(written[1]).object().keys(), (QStringList { "app", "kind", "ts" }));
}

TEST(RewardStats, ScoresTheLastTwentyObservedEntries)
{
    // The pair is entries observed, then entries that needed correcting. The unknown one is not
    // counted, which leaves four, and all but the kept one needed correcting.
    EXPECT_EQ(RewardStats::score(lines({ "kept", "minor", "trimmed", "unknown", "discarded" })), std::pair(4, 3));
    QByteArray many = lines({ "minor" }); // the 21st from the end: outside the window
    for (int i = 0; i < 20; ++i)
        many += lines({ "kept" });
    // Unknown entries must not use up the window. If they did, only 15 of the 20 kept entries
    // would be counted.
    for (int i = 0; i < 5; ++i)
        many += lines({ "unknown" });
    EXPECT_EQ(RewardStats::score(many), std::pair(20, 0));
    // Nothing observed gives no score, rather than 0 of 0.
    EXPECT_EQ(RewardStats::score(lines({ "unknown", "unknown" })), std::nullopt);
    // The second line is valid JSON but has no ts or app, so it is not a decodable entry.
    EXPECT_EQ(RewardStats::score("not json\n{\"kind\":\"kept\"}\n"), std::nullopt);
}

TEST(RewardStats, KeptIdsComeFromDecodableKeptEntriesWithAnId)
{
    // Only A and D qualify. The others lack an id, are not kept, have no kind, carry a number as
    // id or are not JSON; none of them stops the lines after it from being read.
    const QByteArray contents = R"({"ts":"t","app":"a","kind":"kept","id":"A"}
{"ts":"t","app":"a","kind":"kept"}
{"ts":"t","app":"a","kind":"minor","id":"B"}
{"ts":"t","app":"a","id":"C"}
{"ts":"t","app":"a","kind":"kept","id":7}
garbage
{"ts":"t","app":"a","kind":"kept","id":"D","editRatio":0}
)";
    EXPECT_EQ(RewardStats::keptIDs(contents), (QSet<QString> { "A", "D" }));
}

TEST(RewardStats, TheScoreLineIsLoggedInTheBackground)
{
    const QString file = freshLog();
    for (const char* kind : { "kept", "minor", "major" })
        RewardStats::append(file, std::nullopt, RewardSignal { "a", std::nullopt, 0.5, kind }, {}, {}, kNow);
    const LogMark mark;
    RewardStats::logScore(file);
    // logScore hands its work to the global pool, so the log may be searched only after the pool
    // is idle.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(
        mark.linesWith(QStringLiteral("reward: punteggio — 2/3 delle ultime dettature osservate da correggere")).size(),
        1);
}

// The log would grow by a line per dictation for ever: past its limit it keeps the newest lines.
TEST(RewardStats, ALogAtItsLimitKeepsTheNewestLines)
{
    const QString file = freshLog();
    QByteArray contents;
    for (int i = 0; i < RewardStats::kLineLimit; ++i)
        contents += QByteArray(R"({"ts":"2025-03-01T10:20:30Z","app":"x","kind":"kept","id":")") + QByteArray::number(i)
            + "\"}\n";
    // Written in one go to start exactly at the limit; the single append below is then the one
    // that trims.
    ASSERT_TRUE(writeFileAtomically(file, contents));
    RewardStats::append(file, std::nullopt, RewardSignal { "a", "a", 0.0, "kept" }, {}, QStringLiteral("newest"), kNow);
    const QByteArray after = readWholeFile(file).value_or(QByteArray());
    // The new line is included in the number kept, so the file falls to kLinesKept and not to one
    // more.
    EXPECT_EQ(after.count('\n'), RewardStats::kLinesKept);
    const QSet<QString> ids = RewardStats::keptIDs(after);
    EXPECT_TRUE(ids.contains("newest"));
    EXPECT_TRUE(ids.contains(QString::number(RewardStats::kLineLimit - 1)));
    EXPECT_FALSE(ids.contains("0"));
    // Every id is distinct, so this count also shows that no line was repeated or damaged by the
    // trimming.
    EXPECT_EQ(ids.size(), RewardStats::kLinesKept);
}

} // namespace
