/*
 * Extracts the text fragment from a single line of a streamed reply, keeping no state between
 * lines. Both parsers check the JSON type at each level and return nullopt for whatever does not
 * fit, so a malformed line is skipped rather than reported.
 */
#include "engines/StreamLineParsers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace StreamLineParsers {

std::optional<QString> parseServerStreamLine(const QString& line)
{
    static const QString prefix = QStringLiteral("data: ");
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QString payload = line.mid(prefix.size());
    // The end marker is not JSON and carries no text; the caller gets the same nullopt as for a
    // line without content.
    if (payload == QStringLiteral("[DONE]"))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue choices = document.object().value(QStringLiteral("choices"));
    if (!choices.isArray() || choices.toArray().isEmpty())
        return std::nullopt;
    const QJsonValue first = choices.toArray().first();
    if (!first.isObject())
        return std::nullopt;
    const QJsonValue delta = first.toObject().value(QStringLiteral("delta"));
    if (!delta.isObject())
        return std::nullopt;
    const QJsonValue content = delta.toObject().value(QStringLiteral("content"));
    // An empty string is still a string: it comes back as an empty fragment, not as nullopt.
    if (!content.isString())
        return std::nullopt;
    return content.toString();
}

std::optional<QString> parseOllamaStreamLine(const QString& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue response = document.object().value(QStringLiteral("response"));
    if (!response.isString())
        return std::nullopt;
    return response.toString();
}

} // namespace StreamLineParsers
