#include "account/sync/SessionSyncQueue.h"

#include "SyncTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/UnsavedWrites.h"
#include "support/DesktopTestHelpers.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Before any thread exists: the queue's worker then sees the small disks the tests mount.
static const bool g_syncQueueDiskMounts = SmallDisk::enterPrivateMountNamespace();

namespace {
ino_t inodeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QByteArray linesOf(const QList<SyncSession>& sessions)
{
    QByteArray text;
    for (const SyncSession& session : sessions)
        text += session.toLine() + '\n';
    return text;
}
} // namespace

// An append adds its line to the file in place: the file is not rewritten (a new file under the same name)
// for each session, and a file an older version wrote is carried on as it is.
TEST(SessionSyncQueueDisk, anAppendAddsOneLineInPlace)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sync-queue.jsonl"));
    ASSERT_TRUE(writeFileAtomically(file, linesOf(testSessions(1, 2))));
    const ino_t written = inodeOf(file);
    SessionSyncQueue queue(file, 100, nullptr);
    for (int n = 3; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(queue.append(testSession(n)));
        EXPECT_EQ(inodeOf(file), written) << "the whole file was rewritten for one session";
    }
    EXPECT_EQ(readWholeFile(file).value_or(QByteArray()), linesOf(testSessions(1, 5)));
    // Sessions leaving the queue rewrite it, the compaction the appends leave for later.
    queue.remove({ QStringLiteral("S-1"), QStringLiteral("S-2") });
    EXPECT_EQ(readWholeFile(file).value_or(QByteArray()), linesOf(testSessions(3, 3)));
    EXPECT_EQ(SessionSyncQueue(file, 100, nullptr).pending(), testSessions(3, 3));
}

// A session counts as queued only once it is on disk. On a full or read-only disk the append says it was
// not stored, the file keeps the sessions it had (not emptied, not cut), the session waits in memory, and it
// reaches the file by itself once the disk takes writes again.
TEST(SessionSyncQueueDisk, aSessionTheDiskRefusedIsNotCountedAsStoredAndLandsLater)
{
    (void)g_syncQueueDiskMounts;
    const struct {
        const char* name;
        bool readOnly;
    } faults[] = { { "full", false }, { "read-only", true } };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/queue-disk-") + QLatin1String(fault.name), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString file = disk.path() + QStringLiteral("/sync-queue.jsonl");
        SessionSyncQueue queue(file, 5000, nullptr);
        ASSERT_TRUE(queue.append(testSession(1)));
        ASSERT_TRUE(queue.append(testSession(2)));
        const QByteArray before = readWholeFile(file).value_or(QByteArray());
        ASSERT_TRUE(fault.readOnly ? disk.setReadOnly(true) : disk.fill());

        // Longer than the room the file's last page still has.
        SyncSession large = testSession(3);
        large.rawWhisper = QString(6000, QLatin1Char('x'));
        EXPECT_FALSE(queue.append(large)) << "a session that is not on disk was acknowledged";
        EXPECT_EQ(readWholeFile(file).value_or(QByteArray()), before) << "the queue file was changed or emptied";
        const QList<SyncSession> expected = testSessions(1, 2) << large;
        EXPECT_EQ(queue.pending(), expected) << "the session was dropped instead of kept in memory";
        EXPECT_TRUE(UnsavedWrites::shared().pending().join(QLatin1Char('\n')).contains(file));

        if (fault.readOnly)
            disk.setReadOnly(false);
        else
            disk.freeSpace();
        EXPECT_TRUE(waitFor([&] { return readWholeFile(file).value_or(QByteArray()) == linesOf(expected); }, 60000))
            << "the kept session never reached the file";
        EXPECT_TRUE(queue.append(testSession(4)));
        EXPECT_EQ(SessionSyncQueue(file, 5000, nullptr).pending(), expected + testSessions(4, 1));
    }
}
