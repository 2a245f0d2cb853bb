/*
 * Stores short-lived codes in a database table and trades each for an account id. issue() writes a
 * row holding the code's digest, the account, the state and the challenge, and hands the plain
 * code to its caller. redeem() finds the row by the same digest, checks age, state and verifier,
 * and deletes it before giving the account out. Both set up the table first and then hold the
 * database lock until they return.
 */
#include "SignInCodes.h"

#include "BackendContext.h"
#include "Database.h"
#include "PasswordHash.h"
#include "RouteTables.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

#include <httplib.h>

#include <mutex>

namespace {
const std::initializer_list<const char*> codesSchema = {
    "CREATE TABLE IF NOT EXISTS sign_in_codes (code_hash TEXT PRIMARY KEY,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, state TEXT NOT NULL,"
    " challenge TEXT NOT NULL, created_at INTEGER NOT NULL)",
};
} // namespace

QString SignInCodes::challengeOf(const QString& verifier)
{
    // A SHA-256 digest is 32 bytes, so the result is 43 characters once the padding is dropped,
    // within the length isWellFormed() accepts.
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool SignInCodes::isWellFormed(const QString& value)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{16,128}$"));
    return form.match(value).hasMatch();
}

std::optional<QString> SignInCodes::issue(Database& database, const QString& accountId, const QString& state,
    const QString& challenge, httplib::Response& response)
{
    if (!prepareRouteTables(database, codesSchema, response))
        return std::nullopt;
    const QString code = PasswordHash::newToken();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::lock_guard guard(database.lock());
    QSqlQuery query(database.connection());
    // Codes nobody came for go with the next one.
    query.prepare(QStringLiteral("DELETE FROM sign_in_codes WHERE created_at < ?"));
    // With now at 1000, rows created before 700 go and one from exactly 700 stays, which redeem()
    // would still accept at that second.
    query.addBindValue(now - codeLifetimeSeconds);
    // The result is not checked: a failed clean-up does not stop the new code, and redeem() tests
    // the age itself.
    query.exec();
    query.prepare(QStringLiteral("INSERT INTO sign_in_codes (code_hash, account_id, state, challenge, created_at)"
                                 " VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(PasswordHash::tokenDigest(code));
    query.addBindValue(accountId);
    query.addBindValue(state);
    query.addBindValue(challenge);
    query.addBindValue(now);
    if (!query.exec()) {
        BackendHttp::replyError(response, 500, QStringLiteral("store_failed"));
        return std::nullopt;
    }
    return code;
}

std::optional<QString> SignInCodes::redeem(
    Database& database, const QString& code, const QString& state, const QString& verifier)
{
    // Table errors written here are dropped; the caller sees only an empty result, as for a wrong
    // code.
    httplib::Response unused;
    if (code.isEmpty() || verifier.isEmpty() || !prepareRouteTables(database, codesSchema, unused))
        return std::nullopt;
    const QString codeHash = PasswordHash::tokenDigest(code);
    std::lock_guard guard(database.lock());
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("SELECT account_id, state, challenge, created_at FROM sign_in_codes"
                                 " WHERE code_hash = ?"));
    query.addBindValue(codeHash);
    if (!query.exec() || !query.next())
        return std::nullopt;
    const QString accountId = query.value(0).toString();
    const bool fresh = query.value(3).toLongLong() >= QDateTime::currentSecsSinceEpoch() - codeLifetimeSeconds;
    // A code that has run out skips this test and goes on to be deleted, whatever state or
    // verifier came with it.
    if (fresh && (query.value(1).toString() != state || query.value(2).toString() != challengeOf(verifier)))
        return std::nullopt;
    // Used, or run out: either way it is gone.
    QSqlQuery used(database.connection());
    used.prepare(QStringLiteral("DELETE FROM sign_in_codes WHERE code_hash = ?"));
    used.addBindValue(codeHash);
    // The account is given only if this call removed the row, so a failed delete cannot leave a
    // code that works twice.
    if (!used.exec() || used.numRowsAffected() != 1 || !fresh)
        return std::nullopt;
    return accountId;
}
