#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

// The signed-in user as the server describes it.
struct AuthUser {
    QString id;
    QString email;
    std::optional<QString> name;

    bool operator==(const AuthUser&) const = default;

    // A user known only locally: no id, the stored e-mail, no name.
    [[nodiscard]] static AuthUser provisional(const QString& email) { return { QString(), email, std::nullopt }; }
    // Strict: "id" and "email" are required strings; "name" may be absent or null. On failure,
    // none with the first failing member in *error.
    [[nodiscard]] static std::optional<AuthUser> decode(const QJsonValue& value, QString* error);
};
