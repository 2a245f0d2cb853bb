/*
 * Converts an agent request between its JSON line and the AgentRequest structure. Reading is
 * lenient about fields: text that is not a JSON object is refused, but a missing or wrongly typed
 * field just keeps its default.
 */
#include "agent/bridge/AgentRequest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

std::optional<AgentRequest> AgentRequest::fromJson(const QByteArray& line)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    AgentRequest request;

    const QJsonValue qv = object.value(QStringLiteral("qv"));
    // Accepts whole numbers of magnitude below 2^31, because casting a double outside the int
    // range is undefined. 1.5 and 2147483648 are both ignored.
    if (qv.isDouble() && qv.toDouble() == std::trunc(qv.toDouble()) && std::fabs(qv.toDouble()) < 2147483648.0)
        request.qv = static_cast<int>(qv.toDouble());
    const QJsonValue kind = object.value(QStringLiteral("kind"));
    if (kind.isString())
        request.kind = kind.toString();
    const QJsonValue env = object.value(QStringLiteral("env"));
    if (env.isObject()) {
        const QJsonObject envObject = env.toObject();
        QMap<QString, QString> values;
        // The environment is taken whole or not at all: {"A":"x","B":1} leaves env at its default
        // instead of keeping A alone.
        bool allText = true;
        for (auto it = envObject.begin(); it != envObject.end(); ++it) {
            if (!it.value().isString()) {
                allText = false;
                break;
            }
            values.insert(it.key(), it.value().toString());
        }
        if (allText)
            request.env = values;
    }
    // Tests for the key rather than the value, so an explicit null is stored as a payload and
    // differs from an absent one.
    if (object.contains(QStringLiteral("payload")))
        request.payload = JSONValue(object.value(QStringLiteral("payload")));
    const QJsonValue wait = object.value(QStringLiteral("waitSeconds"));
    if (wait.isDouble())
        request.waitSeconds = wait.toDouble();
    return request;
}

// Joined by hand to keep the top-level fields in this order, since QJsonObject sorts its keys.
QByteArray AgentRequest::toJson() const
{
    QByteArray out = "{\"qv\":" + QByteArray::number(qv) + ",\"kind\":";
    out += JSONValue(QJsonValue(kind)).toJson();
    out += ",\"env\":";
    QJsonObject envObject;
    for (auto it = env.begin(); it != env.end(); ++it)
        envObject.insert(it.key(), it.value());
    out += JSONValue(QJsonValue(envObject)).toJson();
    out += ",\"payload\":" + payload.toJson();
    // Left out when unset, so that fromJson reads it back as unset.
    if (waitSeconds)
        out += ",\"waitSeconds\":" + JSONValue(QJsonValue(*waitSeconds)).toJson();
    out += '}';
    return out;
}
