#pragma once

#include <QString>

#include <optional>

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
    enum class Error { none, emailTaken, storeFailed };

    explicit AccountStore(Database& database);

    [[nodiscard]] std::optional<Issued> signUp(const QString& email, const QString& password, Error* error);
    // None for an unknown e-mail or a wrong password (the two are not told apart).
    [[nodiscard]] std::optional<Issued> logIn(const QString& email, const QString& password);
    // The same check without a token issued (an assistant's authorization).
    [[nodiscard]] std::optional<Account> verifyCredentials(const QString& email, const QString& password);
    // A token an outside assistant uses on /mcp alone; none when it could not be stored.
    [[nodiscard]] std::optional<QString> issueMcpToken(const QString& accountId, const QString& clientId);
    [[nodiscard]] std::optional<Account> accountForMcpToken(const QString& token);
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

private:
    [[nodiscard]] std::optional<QString> issueToken(const QString& accountId);
    [[nodiscard]] std::optional<Account> accountById(const QString& id);

    Database& m_database;
};
