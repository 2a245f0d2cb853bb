#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <string>

class Database;

// Accounts, their password hashes and their bearer tokens. E-mails are matched trimmed and
// lower-cased; the e-mail is kept as the user first wrote it.
class AccountStore final {
public:
    struct Account {
        QString id;
        QString email;
        std::optional<QString> name;
        std::optional<QString> profession;
    };
    struct Issued {
        Account account;
        QString token;
    };
    // busy: the password could not be checked now (too many at once); try again after
    // PasswordHash::retryAfterSeconds().
    // overShare: the address has as many sign-ups under way as it may; try again after the same wait.
    enum class Error { none, emailTaken, storeFailed, busy, overShare };

    explicit AccountStore(Database& database);

    // From that client address (its share of the hashing queue); no address: no share applies.
    [[nodiscard]] std::optional<Issued> signUp(
        const QString& email, const QString& password, Error* error, const std::string& address = {});
    // None for an unknown e-mail or a wrong password (the two are not told apart: *error none), or when the
    // password could not be checked (*error says why).
    [[nodiscard]] std::optional<Issued> logIn(const QString& email, const QString& password, Error* error);
    // A new sign-in token for an account whose password was checked; none when it could not be stored.
    [[nodiscard]] std::optional<Issued> issueSignIn(const Account& account);
    // The same check without a token issued (an assistant's authorization).
    [[nodiscard]] std::optional<Account> verifyCredentials(const QString& email, const QString& password, Error* error);
    // A token an outside assistant (clientId, named name) uses on /mcp alone; none when it could not be stored.
    [[nodiscard]] std::optional<QString> issueMcpToken(
        const QString& accountId, const QString& clientId, const QString& name);
    // The account of an assistant's token, its use noted; none for an unknown, revoked or expired one.
    [[nodiscard]] std::optional<Account> accountForMcpToken(const QString& token);
    // An assistant's access as its user sees it: id is what revokeMcpToken takes (not the token).
    struct McpGrant {
        QString id;
        QString name;
        qint64 authorizedAt = 0; // seconds since the epoch
        std::optional<qint64> lastUsedAt;
    };
    [[nodiscard]] std::optional<QList<McpGrant>> mcpGrants(const QString& accountId);
    // Ends one assistant's access; false when the account has no such grant.
    bool revokeMcpGrant(const QString& accountId, const QString& grantId);
    // Ends the access of the assistant holding this token.
    bool revokeMcpToken(const QString& token);
    // Ends every assistant's access to the account; false when the store failed.
    bool revokeMcpTokens(const QString& accountId);
    // A sign-in's token is good for this long, then the program asks the user to sign in again.
    static constexpr qint64 tokenLifetimeSeconds = 90LL * 24 * 3600;

    // None for an unknown, revoked or expired token.
    [[nodiscard]] std::optional<Account> accountForToken(const QString& token);
    // Ends one token (sign-out); false when it was not known.
    bool revokeToken(const QString& token);
    // Removes the account with its tokens; other route groups remove their own rows.
    bool deleteAccount(const QString& id);
    // Changes only what is given; none when the account is gone.
    [[nodiscard]] std::optional<Account> updateProfile(
        const QString& id, const std::optional<QString>& name, const std::optional<QString>& profession);

    enum class Grant { granted, noAccount, failed };
    // Gives the administrator role to the account that has this e-mail now (matched as at sign-in).
    [[nodiscard]] Grant grantAdministrator(const QString& email);

    [[nodiscard]] static QString emailKey(const QString& email);
    // None when no account has the id (or the store failed).
    [[nodiscard]] std::optional<Account> accountById(const QString& id);

private:
    [[nodiscard]] std::optional<QString> issueToken(const QString& accountId);
    // What an unknown address's password is checked against, so its answer takes as long as a known one's.
    [[nodiscard]] static QString standInHash();

    Database& m_database;
};
