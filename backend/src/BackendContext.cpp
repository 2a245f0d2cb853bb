#include "BackendContext.h"

#include <QJsonDocument>

#include <httplib.h>

std::optional<AccountStore::Account> BackendContext::authenticate(
    const httplib::Request& request, httplib::Response& response) const
{
    const std::optional<QString> token = BackendHttp::bearerToken(request);
    std::optional<AccountStore::Account> account = token ? accounts.accountForToken(*token) : std::nullopt;
    if (!account)
        BackendHttp::replyError(response, 401, QStringLiteral("unauthorized"));
    return account;
}

void BackendHttp::replyJson(httplib::Response& response, int status, const QJsonObject& body)
{
    response.status = status;
    response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void BackendHttp::replyError(httplib::Response& response, int status, const QString& code, const QString& message)
{
    QJsonObject body { { QStringLiteral("error"), code } };
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    replyJson(response, status, body);
}

std::optional<QJsonObject> BackendHttp::jsonBody(const httplib::Request& request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> BackendHttp::bearerToken(const httplib::Request& request)
{
    const QString header = QString::fromStdString(request.get_header_value("Authorization"));
    const QString prefix = QStringLiteral("Bearer ");
    if (!header.startsWith(prefix) || header.size() == prefix.size())
        return std::nullopt;
    return header.mid(prefix.size());
}

QJsonObject BackendHttp::userJson(const AccountStore::Account& account)
{
    return {
        { QStringLiteral("id"), account.id },
        { QStringLiteral("email"), account.email },
        { QStringLiteral("name"), account.name ? QJsonValue(*account.name) : QJsonValue(QJsonValue::Null) },
    };
}
