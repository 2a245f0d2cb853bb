/*
 * Takes an account out of the system in a fixed order: its teams are settled first in one
 * transaction, then its row is deleted, then its audio is forgotten. Each step runs only when the
 * one before it succeeded, and a later failure does not undo a step already committed.
 */
#include "AccountDeletion.h"

#include "AccountStore.h"
#include "AudiosStore.h"
#include "Database.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {
bool hasTable(QSqlQuery& query, const QString& table)
{
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(table);
    return query.exec() && query.next();
}

// A team the account owns goes to its longest-standing other member; a team with nobody else closes
// with its terms, so its invite code opens nothing any more.
bool settleOwnedTeams(QSqlQuery& query, const QString& accountId)
{
    // A database without a teams table has nothing to settle, which counts as success so that the
    // deletion goes on.
    if (!hasTable(query, QStringLiteral("teams")))
        return true;
    query.prepare(QStringLiteral("SELECT id FROM teams WHERE owner_id = ?"));
    query.addBindValue(accountId);
    if (!query.exec())
        return false;
    QStringList owned;
    // All ids are read out before the loop below, because it prepares other statements on this
    // same query and that discards the open result.
    while (query.next())
        owned.append(query.value(0).toString());
    for (const QString& team : std::as_const(owned)) {
        // Ties on joined_at go to the lower rowid: with others who joined at 200, 200 and 300, the
        // first inserted of the two at 200 takes over.
        query.prepare(QStringLiteral("SELECT account_id FROM team_members WHERE team_id = ? AND account_id <> ?"
                                     " ORDER BY joined_at, rowid LIMIT 1"));
        query.addBindValue(team);
        query.addBindValue(accountId);
        if (!query.exec())
            return false;
        if (query.next()) {
            const QString successor = query.value(0).toString();
            query.prepare(QStringLiteral("UPDATE teams SET owner_id = ? WHERE id = ?"));
            query.addBindValue(successor);
            query.addBindValue(team);
            if (!query.exec())
                return false;
            continue;
        }
        for (const QString& statement : { QStringLiteral("DELETE FROM team_terms WHERE team_id = ?"),
                 QStringLiteral("DELETE FROM teams WHERE id = ?") }) {
            query.prepare(statement);
            query.addBindValue(team);
            if (!query.exec())
                return false;
        }
    }
    return true;
}
} // namespace

bool deleteAccountEverywhere(Database& database, AccountStore& accounts, AudiosStore& audios, const QString& accountId)
{
    {
        // The inner block ends this guard before deleteAccount is called, since that method takes
        // the same lock itself.
        std::lock_guard guard(database.lock());
        QSqlDatabase db = database.connection();
        if (!db.transaction())
            return false;
        QSqlQuery query(db);
        if (!settleOwnedTeams(query, accountId)) {
            db.rollback();
            return false;
        }
        if (!db.commit())
            return false;
    }
    // Every other row of the account goes with it (its tables refer to it with ON DELETE CASCADE).
    if (!accounts.deleteAccount(accountId))
        return false;
    return audios.forgetAccount(accountId);
}
