// Deleting an account leaves nothing of it on the backend: rows, audio files, and the teams it owned.
#include "BackendCalls.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Google Test builds a new fixture object for each test, so each test starts its own backend and
// signs up the accounts it needs.
class AccountDeletionTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes Google Test skip the test body, so no request goes to a
    // backend that failed to start.
    void SetUp() override { ASSERT_TRUE(backend.start()) << backend.error().toStdString(); }

    HttpResponse call(const QByteArray& method, const QString& path, const QByteArray& body = {},
        const QString& token = {}, const QByteArray& contentType = "application/json")
    {
        return backendCall(backend, method, path, body, token, contentType);
    }

    // A missing or non-JSON answer falls through the chain as empty objects and comes back as an
    // empty string, so a caller has to check the code before relying on it.
    QString teamCode(const QString& token)
    {
        return jsonOf(call("GET", QStringLiteral("/api/team"), {}, token))
            .value(QStringLiteral("team"))
            .toObject()
            .value(QStringLiteral("invite_code"))
            .toString();
    }

    BackendProcess backend;
};

// The tables of the backend's database holding a row that names the account, read from the file itself:
// every column that refers to an account is looked at, whichever table it is in.
QStringList tablesNaming(const QString& databasePath, const QString& accountId)
{
    // Each call opens a connection under a name of its own, because addDatabase replaces an
    // existing connection of the same name.
    const QString name = QUuid::createUuid().toString();
    QStringList tables;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        // The backend is running on this same file, so the test opens it read-only and cannot
        // change what it inspects.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        QStringList all;
        query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (query.next())
            all.append(query.value(0).toString());
        // The names are collected before this loop because the one query object is reused below,
        // and each new exec discards the previous result set.
        for (const QString& table : std::as_const(all)) {
            QStringList columns;
            query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
            while (query.next()) {
                // In the rows of table_info, field 0 is the column's position and field 1 its
                // name.
                const QString column = query.value(1).toString();
                // A plain id column counts only in accounts, since elsewhere id is the row's own
                // key. A table that refers to accounts through a column with another name is not
                // noticed here, so a new name of that kind has to be added.
                if (column == QStringLiteral("account_id") || column == QStringLiteral("owner_id")
                    || column == QStringLiteral("added_by") || (table == QStringLiteral("accounts") && column == QStringLiteral("id")))
                    columns.append(column);
            }
            for (const QString& column : std::as_const(columns)) {
                // SQLite can bind values but not table or column names, so the names are put into
                // the text and only the account id is bound.
                query.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(table, column));
                query.addBindValue(accountId);
                if (query.exec() && query.next()) {
                    tables.append(table);
                    // One match is enough: a table with both owner_id and account_id set to the
                    // account is still listed once.
                    break;
                }
            }
        }
    }
    // The inner block has ended by now, so the database handle and the query are destroyed.
    // Removing a connection while either still exists makes Qt warn and leaves the query unusable.
    QSqlDatabase::removeDatabase(name);
    return tables;
}

TEST_F(AccountDeletionTest, NoRowOfTheAccountRemainsInAnyTable)
{
    const QString token = backend.signUp(QStringLiteral("righe@example.com"));
    const QString other = backend.signUp(QStringLiteral("altro@example.com"));
    const auto idOf = [this](const QString& who) {
        return jsonOf(call("GET", QStringLiteral("/api/auth/me"), {}, who))
            .value(QStringLiteral("user"))
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    };
    const QString id = idOf(token);
    const QString otherId = idOf(other);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_FALSE(otherId.isEmpty());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Order matters: the team has to exist before a term can be added to it, as a user without a
    // team gets 404 from the terms path.
    const struct {
        const char* path;
        QByteArray body;
    } writes[] = {
        { "/api/auth/profile", R"({"name":"Rita"})" },
        { "/api/sync/sessions",
            R"({"sessions":[{"id":"S1","ts":"2026-12-13T10:00:00Z","raw":"ciao","final":"Ciao.","locale":"it_IT",)"
            R"("appVersion":"1.0"}]})" },
        { "/api/stats/usage",
            R"({"dictations":1,"seconds":3,"words":2,"platform":"linux","version":"1.0","locale":"it_IT"})" },
        { "/api/stats/lifetime", R"({"device":"d1","days":{},"apps":{"org.gnome.gedit":1}})" },
        { "/api/audios/push",
            QStringLiteral(R"({"device":"d1","items":[{"id":"memo1","kind":"import","device":"d1",)"
                           R"("created_at":%1,"updated_at":%1,"text":"una nota"}]})")
                .arg(now)
                .toUtf8() },
        { "/api/mcp/sync", R"({"enabled":true})" },
        { "/api/mcp/dictations", R"({"items":[{"id":"m1","text":"ciao a tutti","created_at":1,"words":3,"device":"d1"}]})" },
        { "/api/team", R"({"name":"Bottega"})" },
        { "/api/team/terms", R"({"term":"Kubernetes"})" },
    };
    // Both accounts send identical writes, down to the item ids, so their rows differ by owner and
    // a deletion that matched on item id alone would show up below.
    for (const auto& write : writes)
        for (const QString& who : { token, other })
            ASSERT_EQ(call("POST", QString::fromLatin1(write.path), write.body, who).status, 200) << write.path;
    const QStringList before = tablesNaming(backend.databasePath(), id);
    // This guards against an empty pass: if a write had left no row, the check after the deletion
    // would succeed without proving anything for that table.
    for (const char* table : { "accounts", "tokens", "sync_sessions", "usage_reports", "lifetime_devices",
             "audio_items", "mcp_settings", "mcp_dictations", "teams", "team_members", "team_terms" })
        EXPECT_TRUE(before.contains(QString::fromLatin1(table))) << table << ": the account wrote nothing there";

    ASSERT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, token).status, 204);
    // Joining the names makes a failure print which tables still hold the account, rather than
    // only a count.
    EXPECT_EQ(tablesNaming(backend.databasePath(), id).join(u", ").toStdString(), "")
        << "rows of the deleted account remain in these tables";
    // The list taken for the deleted account serves as the expected one, because both made the
    // same writes and the tables are listed in the same order each time.
    EXPECT_EQ(tablesNaming(backend.databasePath(), otherId).join(u", ").toStdString(), before.join(u", ").toStdString())
        << "the other account keeps its rows";
}

TEST_F(AccountDeletionTest, TheAccountsAudioFilesGoWithIt)
{
    const QString token = backend.signUp(QStringLiteral("audio@example.com"));
    const QString other = backend.signUp(QStringLiteral("other@example.com"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A single arg call fills both %1 markers, so created_at and updated_at are equal.
    const QByteArray push = QStringLiteral(R"({"device":"d1","items":[{"id":"memo1","kind":"import","device":"d1",)"
                                           R"("created_at":%1,"updated_at":%1,"text":"una nota"}]})")
                                .arg(now)
                                .toUtf8();
    for (const QString& owner : { token, other }) {
        ASSERT_EQ(call("POST", QStringLiteral("/api/audios/push"), push, owner).status, 200);
        ASSERT_EQ(
            call("POST", QStringLiteral("/api/audios/memo1/audio"), "OggS audio", owner, "audio/ogg").status, 200);
    }
    // The audio lies beside the database, in a folder named after it with .audios added, holding
    // one subfolder per account: two uploaders, two subfolders.
    const QDir audios(backend.databasePath() + QStringLiteral(".audios"));
    ASSERT_EQ(audios.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);

    ASSERT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, token).status, 204);
    // Subfolders are counted, so an emptied folder left behind for the deleted account fails too.
    EXPECT_EQ(audios.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "the deleted account's files remain";
    EXPECT_EQ(call("GET", QStringLiteral("/api/audios/memo1/audio"), {}, other).body, QByteArray("OggS audio"))
        << "the other account keeps its own";
}

TEST_F(AccountDeletionTest, ATeamItOwnedAloneClosesAndOneWithMembersIsHandedOn)
{
    const QString alone = backend.signUp(QStringLiteral("alone@example.com"));
    ASSERT_EQ(call("POST", QStringLiteral("/api/team"), R"({"name":"Solo"})", alone).status, 200);
    ASSERT_EQ(call("POST", QStringLiteral("/api/team/terms"), R"({"term":"Kubernetes"})", alone).status, 200);
    // Read while the account still exists. An empty code would make the 404 expected further down
    // meaningless.
    const QString soloCode = teamCode(alone);
    ASSERT_FALSE(soloCode.isEmpty());

    const QString owner = backend.signUp(QStringLiteral("owner@example.com"));
    const QString member = backend.signUp(QStringLiteral("member@example.com"));
    ASSERT_EQ(call("POST", QStringLiteral("/api/team"), R"({"name":"Studio"})", owner).status, 200);
    const QString studioCode = teamCode(owner);
    ASSERT_EQ(call("POST", QStringLiteral("/api/team/join"),
                  QStringLiteral(R"({"code":"%1"})").arg(studioCode).toUtf8(), member)
                  .status,
        200);

    // One deletion meets a team with nobody else in it, the other a team with one member left.
    ASSERT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, alone).status, 204);
    ASSERT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, owner).status, 204);

    const QString stranger = backend.signUp(QStringLiteral("stranger@example.com"));
    const HttpResponse joined = call(
        "POST", QStringLiteral("/api/team/join"), QStringLiteral(R"({"code":"%1"})").arg(soloCode).toUtf8(), stranger);
    EXPECT_EQ(joined.status, 404) << "the invite code still opens the deleted owner's team and its terms";
    // The refused join left the stranger without a team, so there are no terms to read.
    EXPECT_EQ(call("GET", QStringLiteral("/api/team/terms"), {}, stranger).status, 404);

    // Had the team closed with its owner, this object would be empty and the role an empty string,
    // failing the check.
    const QJsonObject team
        = jsonOf(call("GET", QStringLiteral("/api/team"), {}, member)).value(QStringLiteral("team")).toObject();
    EXPECT_EQ(team.value(QStringLiteral("role")).toString(), QStringLiteral("owner"))
        << "the remaining member takes the team on";
}

} // namespace
