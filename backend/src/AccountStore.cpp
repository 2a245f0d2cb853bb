#include "AccountStore.h"

#include "Database.h"
#include "PasswordHash.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {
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

std::optional<AccountStore::Issued> AccountStore::signUp(const QString& email, const QString& password, Error* error)
{
    *error = Error::none;
    // The hash is slow on purpose: it runs outside the lock.
    const std::optional<QString> hash = PasswordHash::hash(password);
    if (!hash) {
        *error = Error::storeFailed;
        return std::nullopt;
    }
    Account account { QUuid::createUuid().toString(QUuid::WithoutBraces), email, std::nullopt, std::nullopt };
    {
        std::lock_guard guard(m_database.lock());
        QSqlQuery query(m_database.connection());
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
        query.addBindValue(*hash);
        query.addBindValue(QDateTime::currentSecsSinceEpoch());
        if (!query.exec()) {
            *error = Error::storeFailed;
            return std::nullopt;
        }
    }
    const std::optional<QString> token = issueToken(account.id);
    if (!token) {
        *error = Error::storeFailed;
        return std::nullopt;
    }
    return Issued { account, *token };
}

std::optional<AccountStore::Account> AccountStore::verifyCredentials(const QString& email, const QString& password)
{
    QString id;
    QString hash;
    {
        std::lock_guard guard(m_database.lock());
        QSqlQuery query(m_database.connection());
        query.prepare(QStringLiteral("SELECT id, password_hash FROM accounts WHERE email_key = ?"));
        query.addBindValue(emailKey(email));
        if (!query.exec())
            return std::nullopt;
        if (query.next()) {
            id = query.value(0).toString();
            hash = query.value(1).toString();
        }
    }
    // An unknown address costs the same hash as a known one: the answer's time does not tell which
    // addresses have an account.
    if (id.isEmpty()) {
        static const QString stand
            = PasswordHash::hash(QStringLiteral("no account has this password")).value_or(QString());
        (void)PasswordHash::verify(stand, password);
        return std::nullopt;
    }
    if (!PasswordHash::verify(hash, password))
        return std::nullopt;
    return accountById(id);
}

std::optional<AccountStore::Issued> AccountStore::logIn(const QString& email, const QString& password)
{
    const std::optional<Account> account = verifyCredentials(email, password);
    const std::optional<QString> token = account ? issueToken(account->id) : std::nullopt;
    if (!token)
        return std::nullopt;
    return Issued { *account, *token };
}

std::optional<QString> AccountStore::issueMcpToken(const QString& accountId, const QString& clientId)
{
    const QString token = PasswordHash::newToken();
    std::lock_guard guard(m_database.lock());
    QSqlQuery query(m_database.connection());
    query.prepare(
        QStringLiteral("INSERT INTO mcp_tokens (token_hash, account_id, client_id, created_at) VALUES (?, ?, ?, ?)"));
    query.addBindValue(PasswordHash::tokenDigest(token));
    query.addBindValue(accountId);
    query.addBindValue(clientId);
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
        query.prepare(QStringLiteral("SELECT account_id FROM mcp_tokens WHERE token_hash = ? AND created_at >= ?"));
        query.addBindValue(PasswordHash::tokenDigest(token));
        query.addBindValue(QDateTime::currentSecsSinceEpoch() - tokenLifetimeSeconds);
        if (!query.exec() || !query.next())
            return std::nullopt;
        id = query.value(0).toString();
    }
    return accountById(id);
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
    query.prepare(QStringLiteral("DELETE FROM tokens WHERE account_id = ?"));
    query.addBindValue(id);
    if (!query.exec())
        return false;
    query.prepare(QStringLiteral("DELETE FROM accounts WHERE id = ?"));
    query.addBindValue(id);
    return query.exec() && query.numRowsAffected() > 0;
}

std::optional<AccountStore::Account> AccountStore::updateProfile(
    const QString& id, const std::optional<QString>& name, const std::optional<QString>& profession)
{
    {
        std::lock_guard guard(m_database.lock());
        QSqlQuery query(m_database.connection());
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
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO account_roles (account_id, role) VALUES (?, 'admin')"));
    query.addBindValue(id);
    return query.exec() ? Grant::granted : Grant::failed;
}
