/*
 * Checks how a session queue keeps records on disk, one JSON line each, and what survives bad
 * input, account changes, threads and a killed process. A test usually appends through one queue,
 * then compares the raw file bytes or opens a second queue on the same path, so that memory and
 * disk are checked apart. Queues built on a path stay with that file; queues built on a settings
 * store, a base folder and a scope callback move between files as the callback's answer changes.
 * Log lines are counted from a mark taken just before the step under test.
 */
#include "account/sync/SessionSyncQueue.h"

#include "SyncTestSupport.h"
#include "core/AccountScope.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"
#include "platform/UnsavedWrites.h"
#include "support/LogLines.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

// A file that cannot be read comes back as empty bytes, the same as an empty file. A test that
// must tell the two apart, such as the one for clearing, asks QFile::exists instead.
QByteArray fileBytes(const QString& path)
{
    return readWholeFile(path).value_or(QByteArray());
}

// Reduces records to their ids in list order, so one comparison checks both which sessions are
// present and how they are ordered.
QStringList ids(const QList<SyncSession>& list)
{
    QStringList out;
    for (const SyncSession& s : list)
        out.append(s.id);
    return out;
}

// GoogleTest builds a new fixture for each test, so every test starts with empty temporary folders
// and no queue file. The folders are removed with the fixture.
class SessionSyncQueueTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The test's own settings store, which the account follower hears.
    QTemporaryDir settings;
    // Must stay below the settings folder: members are initialised in declaration order, and this
    // path is taken from that folder.
    UserDefaults defaults { settings.filePath(QStringLiteral("defaults.json")) };
    QString base() const { return dir.path(); }
    // Path for queues that do not follow an account. Tests that follow one pass base() and let the
    // queue choose the file name.
    QString fixedFile() const { return dir.filePath("queue.jsonl"); }
};

TEST_F(SessionSyncQueueTest, appendsInOrderOneLinePerRecord)
{
    SessionSyncQueue queue(fixedFile(), 100, nullptr);
    EXPECT_EQ(queue.count(), 0);
    EXPECT_TRUE(queue.append(testSession(1)));
    EXPECT_TRUE(queue.append(testSession(2)));
    EXPECT_EQ(ids(queue.pending()), QStringList({ "S-1", "S-2" }));
    // Every record ends with a newline, the last one too, so the next record can start on a line
    // of its own.
    EXPECT_EQ(fileBytes(fixedFile()), testSession(1).toLine() + '\n' + testSession(2).toLine() + '\n');
    // A second queue on the file reads the same records.
    SessionSyncQueue again(fixedFile(), 100, nullptr);
    EXPECT_EQ(again.pending(), testSessions(1, 2));
}

TEST_F(SessionSyncQueueTest, duplicateIdIsRefusedAndTheFileStaysByteForByte)
{
    SessionSyncQueue queue(fixedFile(), 100, nullptr);
    ASSERT_TRUE(queue.append(testSession(1)));
    const QByteArray before = fileBytes(fixedFile());
    // The contents are those of session 9 and only the id matches the stored record, which shows
    // that the id alone decides a refusal.
    SyncSession other = testSession(9);
    other.id = QStringLiteral("S-1");
    EXPECT_FALSE(queue.append(other));
    EXPECT_EQ(fileBytes(fixedFile()), before);
    EXPECT_EQ(queue.count(), 1);
}

TEST_F(SessionSyncQueueTest, fullQueueDropsTheOldestAndSaysSo)
{
    QByteArray text;
    for (int n = 0; n < 5000; ++n)
        text += testSession(n).toLine() + '\n';
    // Writing the 5000 lines in one go fills the queue to its cap without 5000 separate appends.
    ASSERT_TRUE(writeFileAtomically(fixedFile(), text));
    SessionSyncQueue queue(fixedFile(), 5000, nullptr);
    const LogMark mark;
    // The file holds S-0 to S-4999. One more makes 5001 against a cap of 5000, so S-0 goes and S-1
    // becomes the oldest. The append still returns true: a full queue gives up old sessions, not
    // the new one.
    EXPECT_TRUE(queue.append(testSession(5000)));
    const QList<SyncSession> records = queue.pending();
    ASSERT_EQ(records.size(), 5000);
    EXPECT_EQ(records.first().id, "S-1");
    EXPECT_EQ(records.last().id, "S-5000");
    EXPECT_EQ(mark.linesWith("session-sync: coda piena, scartate 1 sessioni più vecchie (cap 5000)").size(), 1);
}

TEST_F(SessionSyncQueueTest, brokenLinesAreSkippedAndGoneAfterTheNextWriteWithACopyKept)
{
    SyncSession fractional = testSession(3);
    // Turns the closing Z of the timestamp into .5Z. The line is still valid JSON, but fractional
    // seconds are not accepted, so it must be skipped like the one that does not parse.
    QByteArray fractionalLine = fractional.toLine().replace("Z\"", ".5Z\"");
    const QByteArray original
        = testSession(1).toLine() + "\n{broken\n" + fractionalLine + "\n\n" + testSession(2).toLine() + "\n";
    ASSERT_TRUE(writeFileAtomically(fixedFile(), original));
    SessionSyncQueue queue(fixedFile(), 100, nullptr);
    // Reading passes over the broken JSON, the fractional timestamp and the blank line, and keeps
    // the two good records on either side of them.
    EXPECT_EQ(ids(queue.pending()), QStringList({ "S-1", "S-2" }));
    ASSERT_TRUE(queue.append(testSession(4)));
    // The append writes the file anew from the records that were read, so the unreadable lines are
    // gone from it.
    EXPECT_EQ(fileBytes(fixedFile()),
        testSession(1).toLine() + '\n' + testSession(2).toLine() + '\n' + testSession(4).toLine() + '\n');
    const QStringList copies = QDir(base()).entryList({ "queue.jsonl.bad-*" }, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    // The copy holds the whole original, good lines included, so what was dropped can still be
    // looked up in its context.
    EXPECT_EQ(fileBytes(dir.filePath(copies.first())), original);
}

// A byte that is not UTF-8 costs only its own line: every other session stays queued, the file keeps them alone,
// and the user is told where the copy with the lost line is.
TEST_F(SessionSyncQueueTest, aLineThatIsNotUtf8CostsOnlyItselfAndIsTold)
{
    QByteArray spoiled = testSession(2).toLine();
    // The byte 0xFF occurs nowhere in valid UTF-8, so this line cannot be decoded although its
    // JSON punctuation is intact.
    spoiled.replace("S-2", "S-\xff");
    const struct {
        const char* name;
        QByteArray file;
        QStringList kept;
    } rows[] = {
        { "a last line of bytes", testSession(1).toLine() + "\n\xff\xfe\xfd\n", { "S-1" } },
        { "a session with one bad byte between two good ones",
            testSession(1).toLine() + '\n' + spoiled + '\n' + testSession(3).toLine() + '\n', { "S-1", "S-3" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one folder. Copies left by the previous row would break the count of
        // exactly one below.
        for (const QString& old : QDir(base()).entryList({ "queue.jsonl.bad-*" }, QDir::Files))
            QFile::remove(dir.filePath(old));
        ASSERT_TRUE(writeFileAtomically(fixedFile(), row.file));
        // Taken before the queue is built, so the message about unreadable lines is counted
        // whether it is logged on construction or on the first read.
        const LogMark mark;
        SessionSyncQueue queue(fixedFile(), 100, nullptr);
        EXPECT_EQ(ids(queue.pending()), row.kept);
        ASSERT_TRUE(queue.append(testSession(4)));
        // The expected bytes are built from what the queue says it holds, which ties the file to
        // the records in memory. The ids are compared separately with the row's own list.
        QByteArray expected;
        for (const SyncSession& session : queue.pending())
            expected += session.toLine() + '\n';
        EXPECT_EQ(ids(queue.pending()), row.kept + QStringList { "S-4" });
        EXPECT_EQ(fileBytes(fixedFile()), expected);
        const QStringList aside = QDir(base()).entryList({ "queue.jsonl.bad-*" }, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(fileBytes(dir.filePath(aside.first())), row.file);
        // The list is shared by the whole process and may hold entries from other rows or tests,
        // so the check looks for this copy's path instead of counting entries.
        const auto told = UnsavedWrites::shared().setAsideSoFar();
        EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const UnsavedWrites::SetAside& entry) {
            return entry.store == "sync-queue" && entry.copy == dir.filePath(aside.first());
        })) << "the lost line was not told";
        // The queue has been read several times by now, and the message must still appear once.
        EXPECT_EQ(mark.linesWith("session-sync: 1 righe illeggibili").size(), 1);
    }
}

TEST_F(SessionSyncQueueTest, removeKeepsOrderAndClearDeletesTheFile)
{
    SessionSyncQueue queue(fixedFile(), 100, nullptr);
    for (const SyncSession& s : testSessions(1, 4))
        queue.append(s);
    // S-unknown is in no record and is passed over; the other two ids still take effect.
    queue.remove({ "S-2", "S-4", "S-unknown" });
    EXPECT_EQ(ids(queue.pending()), QStringList({ "S-1", "S-3" }));
    // An empty list of ids removes nothing. It must not be taken to mean the whole queue.
    queue.remove({});
    EXPECT_EQ(queue.count(), 2);
    const LogMark mark;
    queue.clear();
    EXPECT_FALSE(QFile::exists(fixedFile()));
    EXPECT_EQ(queue.count(), 0);
    // Clearing again, with no file, still says so.
    queue.clear();
    EXPECT_EQ(mark.linesWith("session-sync: coda locale cancellata").size(), 2);
}

TEST_F(SessionSyncQueueTest, followsTheSignedInAccountAndKeepsEachAccountsFileApart)
{
    QString scope = QStringLiteral("anon");
    // The callback holds a reference to the local scope, so assigning to that variable is enough
    // to change the account the queue sees.
    SessionSyncQueue queue(defaults, base(), 100, [&scope] { return scope; });
    EXPECT_EQ(queue.fileURL(), base() + "/sync-queue.jsonl");
    ASSERT_TRUE(queue.append(testSession(1)));

    scope = QStringLiteral("a1b2");
    const LogMark mark;
    // The checks follow at once, with no event loop run in between, so the queue has to reattach
    // before this call returns.
    defaults.announceAccountSwitched();
    EXPECT_EQ(mark.linesWith("session-sync: coda ri-agganciata all'utente attivo (a1b2)").size(), 1);
    EXPECT_EQ(queue.fileURL(), base() + "/users/a1b2/sync-queue.jsonl");
    EXPECT_EQ(queue.count(), 0);
    ASSERT_TRUE(queue.append(testSession(2)));
    // Separate queues opened on each path read from disk, so they show that S-1 and S-2 went to
    // different files.
    EXPECT_EQ(ids(SessionSyncQueue(base() + "/sync-queue.jsonl", 100, nullptr).pending()), QStringList({ "S-1" }));
    EXPECT_EQ(
        ids(SessionSyncQueue(base() + "/users/a1b2/sync-queue.jsonl", 100, nullptr).pending()), QStringList({ "S-2" }));

    // Back to nobody: the anonymous file with its record, the folder named in the log line.
    scope = QStringLiteral("anon");
    // Reattaching can also be asked for directly, without an announcement. For the anon scope the
    // log names the base folder instead of an account.
    queue.reattachToActiveUser();
    EXPECT_EQ(ids(queue.pending()), QStringList({ "S-1" }));
    EXPECT_EQ(mark.linesWith("ri-agganciata all'utente attivo (" + QDir(base()).dirName() + ")").size(), 1);
}

TEST_F(SessionSyncQueueTest, reattachToTheSameFileLogsNothingAndKeepsTheLoadedRecords)
{
    SessionSyncQueue queue(defaults, base(), 100, [] { return QStringLiteral("anon"); });
    ASSERT_TRUE(queue.append(testSession(1)));
    // Changed behind its back: the loaded copy stays in use.
    ASSERT_TRUE(writeFileAtomically(queue.fileURL(), QByteArray()));
    const LogMark mark;
    queue.reattachToActiveUser();
    EXPECT_TRUE(mark.linesWith("ri-agganciata").isEmpty());
    EXPECT_EQ(queue.count(), 1);
}

TEST_F(SessionSyncQueueTest, anAccountChangeIsFollowedEvenBeforeItsNotificationArrives)
{
    QString scope = QStringLiteral("aaaa");
    SessionSyncQueue queue(defaults, base(), 100, [&scope] { return scope; });
    ASSERT_TRUE(queue.append(testSession(1)));
    scope = QStringLiteral("bbbb");
    // No announcement is made here. The append itself has to notice the new scope, or S-2 would
    // land in the file of aaaa.
    ASSERT_TRUE(queue.append(testSession(2)));
    EXPECT_EQ(ids(SessionSyncQueue(SessionSyncQueue::fileFor(base(), "aaaa"), 100, nullptr).pending()),
        QStringList({ "S-1" }));
    EXPECT_EQ(ids(queue.pending()), QStringList({ "S-2" }));
}

TEST_F(SessionSyncQueueTest, aSessionMadeUnderOneAccountNeverLandsInAnothersFile)
{
    QString scope = QStringLiteral("aaaa");
    SessionSyncQueue queue(defaults, base(), 100, [&scope] { return scope; });
    // The second argument names the account the session belongs to, which need not be the active
    // one when the append runs.
    ASSERT_TRUE(queue.append(testSession(1), QStringLiteral("aaaa")));
    // The account changes while a dictation of the first one is still on its way to the queue.
    scope = QStringLiteral("bbbb");
    ASSERT_TRUE(queue.append(testSession(7), QStringLiteral("bbbb")));
    const LogMark mark;
    // With bbbb active, S-2 still goes to the file of aaaa and the loaded queue stays at S-7. The
    // log line marks this detour.
    ASSERT_TRUE(queue.append(testSession(2), QStringLiteral("aaaa")));
    EXPECT_EQ(mark.linesWith("sessione accodata all'account che l'ha dettata (aaaa)").size(), 1);
    EXPECT_EQ(ids(queue.pending()), QStringList({ "S-7" }));
    EXPECT_EQ(ids(SessionSyncQueue(SessionSyncQueue::fileFor(base(), "aaaa"), 100, nullptr).pending()),
        QStringList({ "S-1", "S-2" }));
    // The same id twice in that account's file is still refused.
    EXPECT_FALSE(queue.append(testSession(2), QStringLiteral("aaaa")));
    // Settling the first account's delivered records leaves the active one alone.
    queue.remove({ "S-1", "S-7" }, QStringLiteral("aaaa"));
    EXPECT_EQ(ids(queue.pending()), QStringList({ "S-7" }));
    EXPECT_EQ(ids(SessionSyncQueue(SessionSyncQueue::fileFor(base(), "aaaa"), 100, nullptr).pending()),
        QStringList({ "S-2" }));
}

TEST_F(SessionSyncQueueTest, aFixedFileQueueIgnoresAccountChanges)
{
    SessionSyncQueue queue(fixedFile(), 100, nullptr);
    ASSERT_TRUE(queue.append(testSession(1)));
    const LogMark mark;
    // Neither the announcement nor the direct call may move this queue, since it was given a path
    // and no scope to ask.
    defaults.announceAccountSwitched();
    queue.reattachToActiveUser();
    EXPECT_EQ(queue.fileURL(), fixedFile());
    EXPECT_EQ(queue.count(), 1);
    EXPECT_TRUE(mark.linesWith("ri-agganciata").isEmpty());
}

TEST_F(SessionSyncQueueTest, appendsFromManyThreadsAreAllKept)
{
    SessionSyncQueue queue(fixedFile(), 1000, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&queue, t] {
            for (int n = 0; n < 25; ++n)
                queue.append(testSession(t * 100 + n));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(queue.count(), 100);
    // The count in memory could be right while one thread's write had overwritten another's, so
    // the file is read again.
    EXPECT_EQ(SessionSyncQueue(fixedFile(), 1000, nullptr).count(), 100);
}

// The writer prints each id after its append returned; whenever it is killed, every printed id is in
// the file and the file decodes whole.
TEST_F(SessionSyncQueueTest, killedDuringAWriteLosesNoAcceptedSession)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const QString file = dir.filePath(QStringLiteral("killed-%1.jsonl").arg(round));
        QProcess writer;
        writer.start(QStringLiteral(QV_QUEUE_WRITER), { file });
        ASSERT_TRUE(writer.waitForStarted(30000));
        QStringList acknowledged;
        QByteArray partial;
        // Asks for 20, 27, 34, 41 and 48 ids over the five rounds, so the kill comes at different
        // queue lengths.
        const int wanted = 20 + round * 7;
        while (acknowledged.size() < wanted) {
            ASSERT_TRUE(writer.waitForReadyRead(60000))
                << "the writer stopped: " << writer.readAllStandardError().constData();
            partial += writer.readAllStandardOutput();
            // Output arrives in pieces that can end in the middle of an id. Only text up to a
            // newline is taken, and the rest waits for the next read.
            while (partial.contains('\n')) {
                const qsizetype end = partial.indexOf('\n');
                acknowledged.append(QString::fromUtf8(partial.left(end)));
                partial.remove(0, end + 1);
            }
        }
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(30000));
        // Ids printed between the last read and the kill are still in the pipe. They were printed
        // after their append returned, so they must be in the file too.
        partial += writer.readAllStandardOutput();
        for (const QByteArray& line : partial.split('\n'))
            if (line.startsWith("S-"))
                acknowledged.append(QString::fromUtf8(line));

        const QByteArray bytes = fileBytes(file);
        int lines = 0;
        for (const QByteArray& line : bytes.split('\n'))
            if (!line.isEmpty()) {
                ++lines;
                EXPECT_TRUE(SyncSession::fromLine(line)) << "a broken line in the file";
            }
        SessionSyncQueue reader(file, 1000000, nullptr);
        const QStringList stored = ids(reader.pending());
        // The queue skips lines it cannot use, so equal counts show that it kept every non-empty
        // line. The large cap ensures that none was dropped for space.
        EXPECT_EQ(stored.size(), lines);
        // The check goes one way: the file may also hold a session that was stored just before the
        // kill and never printed.
        for (const QString& id : acknowledged)
            EXPECT_TRUE(stored.contains(id)) << id.toStdString();
    }
}

} // namespace
