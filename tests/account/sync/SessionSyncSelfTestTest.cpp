/*
 * Runs the sync self-test scenario with fixed transport answers and checks its verdict, its log
 * and what it leaves behind. The scenario queues one session, flushes it and sums up in a single
 * line, which is both returned and logged. The entry point that wraps it does nothing unless an
 * environment variable is set.
 */
#include "account/sync/SessionSyncSelfTest.h"
#include "core/SettingsKeys.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// The temporary folder is shared with other processes and earlier runs, so callers compare the
// list before and after instead of expecting it to be empty.
QStringList selfTestFiles()
{
    return QDir(QDir::tempPath()).entryList({ "quenvale-sync-selftest-*" }, QDir::Files);
}

TEST(SessionSyncSelfTest, passesOnAnAcceptingTransportAndLeavesNoFile)
{
    const QStringList before = selfTestFiles();
    // With the key removed first, finding it afterwards could only mean that the scenario wrote
    // it.
    removeSetting(UserDefaults::standard(), SettingsKeys::lastSessionSyncAt);
    const LogMark mark;
    const QString verdict = runSessionSyncScenario({ 200, std::nullopt }, Scheduler::main());
    EXPECT_EQ(verdict, "session-sync SELFTEST: PASS (accodate 1, inviate 1, residue 0)");
    const QString log = mark.since();
    // indexOf gives -1 for text that is missing. Once the start is known to be present, each
    // greater-than check proves both that the next line exists and that it comes later.
    const qsizetype start = log.indexOf("session-sync SELFTEST: avvio");
    const qsizetype batch = log.indexOf("session-sync: batch inviato (1), 0 in coda");
    const qsizetype done = log.indexOf("session-sync: flush completato, 1 inviate, 0 in coda");
    const qsizetype pass = log.indexOf(verdict);
    ASSERT_GE(start, 0);
    EXPECT_GT(batch, start);
    EXPECT_GT(done, batch);
    EXPECT_GT(pass, done);
    EXPECT_EQ(selfTestFiles(), before);
    // The counted upload reached no server: the account's last sync time stays as it was.
    EXPECT_FALSE(UserDefaults::standard().contains("lastSessionSyncAt"));
}

TEST(SessionSyncSelfTest, failsWhenTheServerRefuses)
{
    const LogMark mark;
    // A 500 leaves the session queued, so it counts as residue and the verdict is FAIL.
    EXPECT_EQ(runSessionSyncScenario({ 500, std::nullopt }, Scheduler::main()),
        "session-sync SELFTEST: FAIL (accodate 1, inviate 0, residue 1)");
    EXPECT_EQ(mark.linesWith("session-sync: offline/errore, flush interrotto — 0 inviate, 1 in coda").size(), 1);
}

TEST(SessionSyncSelfTest, runsOnlyWhenAskedFor)
{
    // The variable may be set in the environment the tests were started from.
    qunsetenv("QUENVALE_SYNC_SELFTEST");
    const LogMark mark;
    runSessionSyncSelfTest(Scheduler::main());
    EXPECT_TRUE(mark.linesWith("SELFTEST").isEmpty());
    // The second call must see the change, so the variable has to be read on every call and not
    // remembered from the first.
    qputenv("QUENVALE_SYNC_SELFTEST", "1");
    runSessionSyncSelfTest(Scheduler::main());
    qunsetenv("QUENVALE_SYNC_SELFTEST");
    EXPECT_EQ(mark.linesWith("session-sync SELFTEST: PASS").size(), 1);
}

} // namespace
