/*
 * Keeps accounts, sign-in tokens and assistant tokens in the database. A token is handed out in
 * plain form once, when it is issued; the tables hold only its digest, so every later lookup
 * digests the presented token first. Each method that touches the database takes its lock itself
 * and lets go of it before calling another method that locks. The slow password hashing happens
 * outside that lock.
 */
#include "AccountStore.h"

#include "Database.h"
#include "PasswordHash.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <sodium.h>

namespace {
// Keeps NULL apart from an empty text: a name that was never set comes back as none, one set to ""
// as an empty string.
std::optional<QString> optionalText(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}
} // namespace

AccountStore::AccountStore(Database& database)
    : m_database(database)
{
}

QString AccountStore::emailKey(const QString& email)
{
    return email.trimmed().toLower();
}

std::optional<AccountStore::Issued> AccountStore::signUp(
    const QString& email, const QString& password, Error* error, const std::string& address)
{
    *error = Error::none;
    // The hash is slow on purpose: it runs outside the lock.
    QString hash;
    const PasswordHash::Status hashed = PasswordHash::hash(password, &hash, address);
    // Busy and overShare are passed on because the caller answers them with a wait; any other
    // status that is not done becomes storeFailed.
    if (hashed != PasswordHash::Status::done) {
        *error = hashed == PasswordHash::Status::busy   ? Error::busy
            : hashed == PasswordHash::Status::overShare ? Error::overShare
                                                        : Error::storeFailed;
        return std::nullopt;
    }
    // The e-mail is kept here as typed, while emailKey gives the form used for matching. Name and
    // profession start as none, like the columns the insert below leaves out.
    Account account { QUuid::createUuid().toString(QUuid::WithoutBraces), email, std::nullopt, std::nullopt };
    {
        std::lock_guard guard(m_database.lock());
        QSqlQuery query(m_database.connection());
        // The lookup and the insert run under one guard, so two sign-ups for the same e-mail that
        // both hold this lock in turn cannot both find it free.
        query.prepare(QStringLiteral("SELECT 1 FROM accounts WHERE email_key = ?"));
        query.addBindValue(emailKey(email));
        if (!query.exec()) {
            *error = Error::storeFailed;
            return std::nullopt;
        }
        if (query.next()) {
            *error = Error::emailTaken;
            return std::nullopt;
        }
        query.prepare(QStringLiteral("INSERT INTO accounts (id, email, email_key, password_hash, created_at) "
                                     "VALUES (?, ?, ?, ?, ?)"));
        query.addBindValue(account.id);
        query.addBindValue(email);
        query.addBindValue(emailKey(email));
        query.addBindValue(hash);
        query.addBindValue(QDateTime::currentSecsSinceEpoch());
        if (!query.exec()) {
            *error = Error::storeFailed;
            return std::nullopt;
        }
    }
    // Called after the block has released the lock, because issueToken takes it again.
    const std::optional<QString> token = issueToken(account.id);
    if (!token) {
        *error = Error::storeFailed;
        return std::nullopt;
    }
    return Issued { account, *token };
}

std::optional<AccountStore::Account> AccountStore::verifyCredentials(
    const QString& email, const QString& password, Error* error)
{
    *error = Error::none;
    // The place in the hashing queue comes first: a storm of sign-ins then waits for its answer without
    // holding the database, which every other request needs.
    std::optional<PasswordHash::Turn> turn = PasswordHash::admit();
    // No turn means that the queue is full: the caller gets busy without the database having been
    // asked.
    if (!turn) {
        *error = Error::busy;
        return std::nullopt;
    }
    // Both stay empty when no row is found, and from here on an empty id stands for an unknown
    // address.
    QString id;
    QString hash;
    {
        std::lock_guard guard(m_database.lock());
        QSqlQuery query(m_database.connection());
        query.prepare(QStringLiteral("SELECT id, password_hash FROM accounts WHERE email_key = ?"));
        query.addBindValue(emailKey(email));
        if (!query.exec()) {
            *error = Error::storeFailed;
            return std::nullopt;
        }
        if (query.next()) {
            id = query.value(0).toString();
            hash = query.value(1).toString();
        }
    }
    // An unknown address costs the same hash as a known one: the answer's time does not tell which
    // addresses have an account.
    if (id.isEmpty())
        hash = standInHash();
    bool matches = false;
    // The turn taken at the start is spent here, after the database lock was released, so a slow
    // check does not hold up other requests.
    const PasswordHash::Status checked = PasswordHash::verify(*turn, hash, password, &matches);
    if (checked != PasswordHash::Status::done) {
        *error = checked == PasswordHash::Status::busy ? Error::busy : Error::storeFailed;
        return std::nullopt;
    }
    if (id.isEmpty() || !matches)
        return std::nullopt;
    return accountById(id);
}

QString AccountStore::standInHash()
{
    // Made once, outside the hashing queue: it is the server's own work, not a client's.
    static const QString stand = [] {
        // The two limits set how much time and memory a check against this hash takes. The answer
        // times stay alike only while the accounts' hashes are made at the same cost, so the two
        // must be changed together. A failure, such as too little memory, leaves an empty text for
        // the life of the process.
        const QByteArray password("no account has this password");
        char out[crypto_pwhash_STRBYTES];
        return crypto_pwhash_str(out, password.constData(), quint64(password.size()),
                   crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
                == 0
            ? QString::fromLatin1(out)
            : QString();
    }();
    return stand;
}

std::optional<AccountStore::Issued> AccountStore::logIn(const QString& email, const QString& password, Error* error)
{
    const std::optional<Account> account = verifyCredentials(email, password, error);
    // Three outcomes follow: account and token give a sign-in, an account without a token becomes
    // storeFailed, and no account leaves *error as verifyCredentials set it.
    const std::optional<QString> token = account ? issueToken(account->id) : std::nullopt;
    if (account && !token)
        *error = Error::storeFailed;
    if (!token)
        return std::nullopt;
    return Issued { *account, *token };
}

std::optional<AccountStore::Issued> AccountStore::issueSignIn(const Account& account)
{
    const std::optional<QString> token = issueToken(account.id);
    if (!token)
        return std::nullopt;
    return Issued { account, *token };
}

std::optional<QString> AccountStore::issueMcpToken(
    const QString& accountId, const QString& clientId, const QString& name)
{
    // The plain token leaves only through the return value. As the row holds just the digest, it
    // cannot be shown again later.
    const QString token = PasswordHash::newToken();
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral(
        "INSERT INTO mcp_tokens (token_hash, account_id, client_id, name, created_at) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(PasswordHash::tokenDigest(token));
    query.addBindValue(accountId);
    query.addBindValue(clientId);
    query.addBindValue(name);
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    if (!query.exec())
        return std::nullopt;
    return token;
}

std::optional<AccountStore::Account> AccountStore::accountForMcpToken(const QString& token)
{
    if (token.isEmpty())
        return std::nullopt;
    QString id;
    {
        std::lock_guard guard(m_database.lock());
        QSqlQuery query(m_database.connection());
        const QString digest = PasswordHash::tokenDigest(token);
        // One reading of the clock serves the age test and the note of use. The lifetime is 90 *
        // 24 * 3600 = 7776000 seconds, and a token exactly that old still passes.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        query.prepare(QStringLiteral("SELECT account_id FROM mcp_tokens WHERE token_hash = ? AND created_at >= ?"));
        query.addBindValue(digest);
        query.addBindValue(now - tokenLifetimeSeconds);
        if (!query.exec() || !query.next())
            return std::nullopt;
        // Copied out before the query is prepared again, which discards the row.
        id = query.value(0).toString();
        // Noted at most once a minute: an assistant's every call need not be a write.
        query.prepare(QStringLiteral("UPDATE mcp_tokens SET last_used_at = ? WHERE token_hash = ?"
                                     " AND (last_used_at IS NULL OR last_used_at < ?)"));
        query.addBindValue(now);
        query.addBindValue(digest);
        // With a last use noted at 1000, a call at 1060 writes nothing (1000 < 1000 is false) and
        // one at 1061 writes.
        query.addBindValue(now - 60);
        // The result is ignored on purpose: a use that could not be noted does not refuse a valid
        // token.
        query.exec();
    }
    return accountById(id);
}

std::optional<QList<AccountStore::McpGrant>> AccountStore::mcpGrants(const QString& accountId)
{
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    // The grant's id is the first 16 characters of the digest, enough to name a row without giving
    // away the token. A NULL name falls back to the client id. Expired tokens are only left out of
    // the list, by the same age rule as in accountForMcpToken; their rows stay.
    query.prepare(QStringLiteral("SELECT substr(token_hash, 1, 16), COALESCE(name, client_id), created_at,"
                                 " last_used_at FROM mcp_tokens WHERE account_id = ? AND created_at >= ?"
                                 " ORDER BY created_at"));
    query.addBindValue(accountId);
    query.addBindValue(QDateTime::currentSecsSinceEpoch() - tokenLifetimeSeconds);
    if (!query.exec())
        return std::nullopt;
    // An empty list means that no assistant has access, whereas none means that the query failed.
    // A token not yet used keeps lastUsedAt as none and not 0, which would read as a date in 1970.
    QList<McpGrant> grants;
    while (query.next())
        grants.append({ query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong(),
            query.value(3).isNull() ? std::nullopt : std::optional<qint64>(query.value(3).toLongLong()) });
    return grants;
}

bool AccountStore::revokeMcpGrant(const QString& accountId, const QString& grantId)
{
    // The id is a prefix of the stored digest: it must be one whole, or a short one would match several.
    if (grantId.size() != 16)
        return false;
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    // The account is part of the condition, so a user can end only grants of their own, even with
    // another account's grant id in hand.
    query.prepare(QStringLiteral("DELETE FROM mcp_tokens WHERE account_id = ? AND substr(token_hash, 1, 16) = ?"));
    query.addBindValue(accountId);
    query.addBindValue(grantId);
    return query.exec() && query.numRowsAffected() > 0;
}

bool AccountStore::revokeMcpToken(const QString& token)
{
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("DELETE FROM mcp_tokens WHERE token_hash = ?"));
    query.addBindValue(PasswordHash::tokenDigest(token));
    // False covers both a token that is not known and a statement that failed.
    return query.exec() && query.numRowsAffected() > 0;
}

bool AccountStore::revokeMcpTokens(const QString& accountId)
{
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("DELETE FROM mcp_tokens WHERE account_id = ?"));
    query.addBindValue(accountId);
    // The number of rows is not looked at here, unlike in the two methods above: an account
    // without assistants has nothing to end, and that is success.
    return query.exec();
}

std::optional<QString> AccountStore::issueToken(const QString& accountId)
{
    const QString token = PasswordHash::newToken();
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("INSERT INTO tokens (token_hash, account_id, created_at) VALUES (?, ?, ?)"));
    query.addBindValue(PasswordHash::tokenDigest(token));
    query.addBindValue(accountId);
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    if (!query.exec())
        return std::nullopt;
    return token;
}

// Takes the lock itself, so it must be called after the caller's own guard has ended, as the
// methods of this class do.
std::optional<AccountStore::Account> AccountStore::accountById(const QString& id)
{
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT id, email, name, profession FROM accounts WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return Account { query.value(0).toString(), query.value(1).toString(), optionalText(query.value(2)),
        optionalText(query.value(3)) };
}

std::optional<AccountStore::Account> AccountStore::accountForToken(const QString& token)
{
    // An empty token is turned away before any digest is made or the lock taken.
    if (token.isEmpty())
        return std::nullopt;
    QString id;
    {
        std::lock_guard guard(m_database.lock());
        QSqlQuery query(m_database.connection());
        query.prepare(QStringLiteral("SELECT account_id, created_at FROM tokens WHERE token_hash = ?"));
        query.addBindValue(PasswordHash::tokenDigest(token));
        if (!query.exec() || !query.next())
            return std::nullopt;
        id = query.value(0).toString();
        // An expired token is removed when it is next presented. One created at 1000000 is good up
        // to and including 8776000 and expired from 8776001 on. Whether the delete succeeds does
        // not matter to the answer, which is none either way.
        if (query.value(1).toLongLong() < QDateTime::currentSecsSinceEpoch() - tokenLifetimeSeconds) {
            query.prepare(QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"));
            query.addBindValue(PasswordHash::tokenDigest(token));
            query.exec();
            return std::nullopt;
        }
    }
    return accountById(id);
}

bool AccountStore::revokeToken(const QString& token)
{
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"));
    query.addBindValue(PasswordHash::tokenDigest(token));
    return query.exec() && query.numRowsAffected() > 0;
}

bool AccountStore::deleteAccount(const QString& id)
{
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    // The tokens go before the account they refer to. If this statement fails, the account's row
    // is left untouched.
    query.prepare(QStringLiteral("DELETE FROM tokens WHERE account_id = ?"));
    query.addBindValue(id);
    if (!query.exec())
        return false;
    query.prepare(QStringLiteral("DELETE FROM accounts WHERE id = ?"));
    query.addBindValue(id);
    // True only when a row really went: an id without an account runs without an error but affects
    // no rows, and gives false.
    return query.exec() && query.numRowsAffected() > 0;
}

std::optional<AccountStore::Account> AccountStore::updateProfile(
    const QString& id, const std::optional<QString>& name, const std::optional<QString>& profession)
{
    {
        std::lock_guard guard(m_database.lock());
        QSqlQuery query(m_database.connection());
        // A value that was not given runs no statement, so its column keeps what it had. An update
        // for an id that no longer exists is no error in SQL; it is the read at the end that finds
        // the account gone.
        if (name) {
            query.prepare(QStringLiteral("UPDATE accounts SET name = ? WHERE id = ?"));
            query.addBindValue(*name);
            query.addBindValue(id);
            if (!query.exec())
                return std::nullopt;
        }
        if (profession) {
            query.prepare(QStringLiteral("UPDATE accounts SET profession = ? WHERE id = ?"));
            query.addBindValue(*profession);
            query.addBindValue(id);
            if (!query.exec())
                return std::nullopt;
        }
    }
    // Reads the row again, so the answer holds the stored values, including those this call did
    // not change.
    return accountById(id);
}

AccountStore::Grant AccountStore::grantAdministrator(const QString& email)
{
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT id FROM accounts WHERE email_key = ?"));
    query.addBindValue(emailKey(email));
    if (!query.exec())
        return Grant::failed;
    if (!query.next())
        return Grant::noAccount;
    const QString id = query.value(0).toString();
    // An insert that is ignored because the row is already there also succeeds, so granting the
    // role a second time reports granted.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO account_roles (account_id, role) VALUES (?, 'admin')"));
    query.addBindValue(id);
    return query.exec() ? Grant::granted : Grant::failed;
}
