/*
 * Follows a finished dictation into the sync queue. The first test checks the entry built from it,
 * with a new id and this program's version and locale added; the second checks that storing it
 * logs the queue length, asks for a flush and uses the account the dictation was made under.
 */
#include "account/sync/SessionSyncEnqueue.h"

#include "account/sync/SessionSyncQueue.h"
#include "core/AppInfo.h"
#include "support/LogLines.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SessionSyncEnqueue, theEntryCarriesTheDictationAndThisProgramsIdentity)
{
    FinishedDictation dictation;
    dictation.raw = QStringLiteral("ciao mondo");
    dictation.finalText = QStringLiteral("Ciao mondo.");
    dictation.target = QStringLiteral("org.gnome.TextEditor");
    dictation.corrected = QStringLiteral("Ciao, mondo.");
    dictation.editRatio = 0.1;
    // The 700 ms are there to be dropped: the formatted timestamp has whole seconds, 10:15:00Z.
    const QDateTime now(QDate(2025, 3, 1), QTime(10, 15, 0, 700), Qt::UTC);
    const SyncSession s = makeSyncSession(dictation, now);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(s.id)
                    .hasMatch())
        << s.id.toStdString();
    EXPECT_EQ(SyncSession::formatTimestamp(s.timestamp), "2025-03-01T10:15:00Z");
    EXPECT_EQ(s.rawWhisper, "ciao mondo");
    EXPECT_EQ(s.finalText, "Ciao mondo.");
    EXPECT_EQ(s.appBundleID, "org.gnome.TextEditor");
    EXPECT_FALSE(s.appName);
    EXPECT_EQ(s.locale, QLocale::system().name());
    EXPECT_EQ(s.appVersion, appVersion());
    EXPECT_EQ(s.corrected, "Ciao, mondo.");
    EXPECT_EQ(s.editRatio, 0.1);
    // Each call makes a fresh id, so the same dictation at the same time still gives two distinct
    // sessions.
    EXPECT_NE(makeSyncSession(dictation, now).id, s.id);
}

TEST(SessionSyncEnqueue, storedSessionsAreLoggedAndFlushedInTheirOwnAccount)
{
    QTemporaryDir dir;
    QString active = QStringLiteral("bbbb");
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    // The queue asks this function for the active account, which stays bbbb throughout.
    SessionSyncQueue queue(defaults, dir.path(), 100, [&active] { return active; });
    int flushes = 0;
    FinishedDictation dictation;
    dictation.raw = QStringLiteral("uno");
    dictation.finalText = QStringLiteral("Uno.");
    dictation.scope = QStringLiteral("bbbb");
    const LogMark mark;
    EXPECT_TRUE(enqueueSyncSession(dictation, queue, [&flushes] { ++flushes; }));
    EXPECT_TRUE(enqueueSyncSession(dictation, queue, [&flushes] { ++flushes; }));
    EXPECT_EQ(mark.linesWith("session-sync: sessione accodata (1 in coda)").size(), 1);
    EXPECT_EQ(mark.linesWith("session-sync: sessione accodata (2 in coda)").size(), 1);
    EXPECT_EQ(flushes, 2);
    // Made under another account: it goes to that account's file, not the active one.
    dictation.scope = QStringLiteral("aaaa");
    // The flush function may be empty. The active queue stays at 2 because this session is stored
    // in the file of aaaa.
    EXPECT_TRUE(enqueueSyncSession(dictation, queue, {}));
    EXPECT_EQ(queue.count(), 2);
    EXPECT_EQ(SessionSyncQueue(SessionSyncQueue::fileFor(dir.path(), "aaaa"), 100, nullptr).count(), 1);
}

} // namespace
