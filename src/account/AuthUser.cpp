/*
 * Reads the server's JSON user into an AuthUser, checking "id", then "email", then "name", and
 * stops at the first that fails, so no half-filled user gets out.
 */
#include "account/AuthUser.h"

// error must point to a string: a failure writes through it without a check, and success leaves it
// as it was.
std::optional<AuthUser> AuthUser::decode(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("user: oggetto atteso");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    AuthUser user;
    for (const auto& [key, target] : { std::pair { "id", &user.id }, std::pair { "email", &user.email } }) {
        const QJsonValue member = object.value(QLatin1String(key));
        if (!member.isString()) {
            *error = QStringLiteral("user.%1: %2")
                         .arg(QLatin1String(key),
                             member.isUndefined() ? QStringLiteral("membro mancante") : QStringLiteral("testo atteso"));
            return std::nullopt;
        }
        *target = member.toString();
    }
    // Absent and null both leave name as none, while an empty string counts as a name.
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (name.isString())
        user.name = name.toString();
    else if (!name.isUndefined() && !name.isNull()) {
        *error = QStringLiteral("user.name: testo atteso");
        return std::nullopt;
    }
    return user;
}
