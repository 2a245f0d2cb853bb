/*
 * Sends one chat turn to the backend as a JSON POST and turns each ending, whether transport
 * failure, HTTP status or unreadable body, into an AuthOutcome. assistantChat builds the request
 * and hands a 200 body to decodeAssistantReply, which checks it member by member through
 * readOptional. The first mismatch ends the decoding, and its description travels back through the
 * error pointer into an AuthDecodingError. No state is kept between calls.
 */
#include "assistant/AssistantChatRequest.h"

#include "account/AuthClient.h"
#include "connectors/ConnectorsClient.h"
#include "platform/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace std::chrono_literals;

namespace {

// An absent or null key succeeds and leaves out untouched; only a value of the wrong type returns
// false. T has to be QString, bool or QStringList, because whatever is not one of the first two
// takes the list branch.
template <class T> bool readOptional(const QJsonObject& object, const char* key, std::optional<T>& out, QString* error)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    bool ok = false;
    if constexpr (std::is_same_v<T, QString>) {
        ok = v.isString();
        if (ok)
            out = v.toString();
    } else if constexpr (std::is_same_v<T, bool>) {
        ok = v.isBool();
        if (ok)
            out = v.toBool();
    } else {
        ok = v.isArray();
        QStringList list;
        // One item that is not a string spoils the list: ["a", 1] ends with ok false and out
        // unset, so no half-read list gets through. An empty array passes and sets out to an empty
        // list, which stays distinct from an absent one.
        for (const QJsonValue& item : v.toArray()) {
            ok = ok && item.isString();
            list.append(item.toString());
        }
        if (ok)
            out = list;
    }
    if (!ok)
        *error = QStringLiteral("tipo inatteso per \"%1\"").arg(QLatin1String(key));
    return ok;
}

} // namespace

namespace AuthClient {

// error must point to a string: the failing paths write to it without a null check.
std::optional<AssistantReply> decodeAssistantReply(const QByteArray& body, QString* error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("risposta non decodificabile");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    AssistantReply reply;
    const QJsonValue text = object.value(QStringLiteral("reply"));
    if (!text.isString()) {
        *error = QStringLiteral("\"reply\" mancante o non testo");
        return std::nullopt;
    }
    reply.reply = text.toString();
    if (!readOptional(object, "fallback", reply.fallback, error))
        return std::nullopt;
    // Absent or null actions leave the optional unset, whereas an empty array falls through to the
    // loop and yields a set but empty list.
    const QJsonValue actions = object.value(QStringLiteral("actions"));
    if (actions.isUndefined() || actions.isNull())
        return reply;
    if (!actions.isArray()) {
        *error = QStringLiteral("tipo inatteso per \"actions\"");
        return std::nullopt;
    }
    QList<AssistantActionDTO> list;
    for (const QJsonValue& item : actions.toArray()) {
        if (!item.isObject()) {
            *error = QStringLiteral("azione non oggetto");
            return std::nullopt;
        }
        const QJsonObject a = item.toObject();
        AssistantActionDTO dto;
        if (!a.value(QStringLiteral("type")).isString()) {
            *error = QStringLiteral("\"type\" mancante in un'azione");
            return std::nullopt;
        }
        dto.type = a.value(QStringLiteral("type")).toString();
        // The chain stops at the first member that fails, so error describes that one and is not
        // overwritten by a later check.
        if (!readOptional(a, "mutates", dto.mutates, error) || !readOptional(a, "section", dto.section, error)
            || !readOptional(a, "level", dto.level, error) || !readOptional(a, "terms", dto.terms, error)
            || !readOptional(a, "term", dto.term, error) || !readOptional(a, "trigger", dto.trigger, error)
            || !readOptional(a, "text", dto.text, error) || !readOptional(a, "title", dto.title, error))
            return std::nullopt;
        list.append(dto);
    }
    reply.actions = list;
    return reply;
}

AuthOutcome<AssistantReply> assistantChat(
    const QUrl& base, const QString& token, const QList<QMap<QString, QString>>& messages, const QJsonObject& context)
{
    HttpRequest request;
    request.method = "POST";
    request.url = ConnectorsClient::urlFor(base, QStringLiteral("/api/assistant/chat"));
    request.timeout = 40s;
    request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    request.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
    // The array keeps the order of messages, so the caller's oldest-first order is what the
    // backend receives.
    QJsonArray window;
    for (const auto& message : messages) {
        QJsonObject m;
        for (auto it = message.begin(); it != message.end(); ++it)
            m.insert(it.key(), it.value());
        window.append(m);
    }
    request.body
        = QJsonDocument(QJsonObject { { QStringLiteral("messages"), window }, { QStringLiteral("context"), context } })
              .toJson(QJsonDocument::Compact);
    const auto sent = send(request);
    if (const auto* failure = std::get_if<AuthError>(&sent))
        return AuthOutcome<AssistantReply>::failed(*failure);
    const Reply& reply = std::get<Reply>(sent);
    // Only 200 is decoded. Another success status, such as 204, ends in the last return as a
    // server error carrying its body.
    if (reply.status == 200) {
        QString error;
        if (auto decoded = decodeAssistantReply(reply.body, &error))
            return AuthOutcome<AssistantReply>::success(*decoded);
        return AuthOutcome<AssistantReply>::failed(AuthDecodingError { error });
    }
    if (reply.status == 401)
        return AuthOutcome<AssistantReply>::failed(AuthError { AuthError::Case::unauthorized, {}, 401, {} });
    // The body of a 429 is dropped for a fixed word, so callers can recognise the case without
    // parsing what the backend wrote.
    if (reply.status == 429)
        return AuthOutcome<AssistantReply>::failed(
            AuthError { AuthError::Case::server, {}, 429, QStringLiteral("rate_limited") });
    return AuthOutcome<AssistantReply>::failed(
        AuthError { AuthError::Case::server, {}, reply.status, QString::fromUtf8(reply.body) });
}

} // namespace AuthClient
