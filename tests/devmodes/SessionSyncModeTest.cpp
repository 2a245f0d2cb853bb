// The session-sync self-test run as the program: it ends with the status of its verdict, and with a real
// backend configured and an account signed in to it, the counted upload reaches no server and leaves the
// account's sync state and the temporary folder as they were.
#include "ModeProgram.h"
#include "core/SettingsKeys.h"

#include "account/sync/SessionSyncConsent.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

const QString lastSyncKey = SettingsKeys::lastSessionSyncAt.name();

// The number of sessions the backend has stored, for every account (its tables are made at the first
// request that needs them: none yet is none stored). -1 when the database cannot be read.
int storedSessions(const BackendProcess& backend)
{
    const QString name = QStringLiteral("sync-selftest-check");
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(backend.databasePath());
        if (db.open()) {
            QSqlQuery query(db);
            if (!db.tables().contains(QStringLiteral("sync_sessions")))
                count = 0;
            else if (query.exec(QStringLiteral("SELECT COUNT(*) FROM sync_sessions")) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

QStringList selfTestLeftovers()
{
    return QDir(QDir::tempPath()).entryList({ QStringLiteral("quenvale-sync-selftest-*") }, QDir::Files | QDir::Hidden);
}

// The account signed in and sharing its sessions, the backend where the program would send them: two runs
// in a row both pass, and still nothing reached the backend, the account's last sync time is not set and
// no queue file is left behind.
TEST(SessionSyncSelfTestMode, passingRunsEndWithStatusZeroAndReachNoServer)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    QString failure;
    ASSERT_TRUE(signInOnBackend(backend, QStringLiteral("sync-selftest@example.com"), &failure))
        << failure.toStdString();
    setSessionSyncEnabled(true, UserDefaults::standard());
    setSyncConsentGiven(true, UserDefaults::standard());
    removeSetting(UserDefaults::standard(), SettingsKeys::lastSessionSyncAt);
    QProcessEnvironment environment = modeEnvironment({ { "QUENVALE_SYNC_SELFTEST", "1" } });
    for (const char* variable : { "QUENVALE_API_BASE", "QUENVALE_SYNC_BASE" })
        environment.insert(QString::fromLatin1(variable), backend.baseUrl().toString());

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const LogMark mark;
        const ModeRun run = runMode(environment);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(
            mark.linesWith(QStringLiteral("session-sync SELFTEST: PASS (accodate 1, inviate 1, residue 0)")).size(), 1)
            << mark.since().toStdString();
    }
    EXPECT_EQ(storedSessions(backend), 0);
    EXPECT_FALSE(UserDefaults::standard().contains(lastSyncKey));
    EXPECT_TRUE(selfTestLeftovers().isEmpty()) << selfTestLeftovers().join(u' ').toStdString();
}

} // namespace
