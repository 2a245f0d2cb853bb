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
    [[nodiscard]] std::optional<Account> accountForToken(const QString& token);
    // Ends one token (sign-out); false when it was not known.
    bool revokeToken(const QString& token);
    // Removes the account with its tokens; other route groups remove their own rows.
    bool deleteAccount(const QString& id);
    // Changes only what is given; none when the account is gone.
    [[nodiscard]] std::optional<Account> updateProfile(
        const QString& id, const std::optional<QString>& name, const std::optional<QString>& profession);

    [[nodiscard]] static QString emailKey(const QString& email);

private:
    [[nodiscard]] std::optional<QString> issueToken(const QString& accountId);
    [[nodiscard]] std::optional<Account> accountById(const QString& id);

    Database& m_database;
};
