/*
 * Sorts an HTTP result into a JSON object or a reason for the log, so that a client has one field
 * to test. The checks run in order, transport error, status, then body, and the first to fail
 * fills failure and ends the reading. An error body passes through messageOf, and badServerReply
 * later copies the resulting text into an EngineError.
 */
#include "engines/EngineReply.h"

#include "engines/EngineError.h"

#include <QJsonDocument>
#include <QStringDecoder>

namespace {
// Enough of an error page to recognise it in the log; a whole HTML page would drown the line.
constexpr qsizetype kMessageLimit = 200;
} // namespace

EngineReply EngineReply::read(const HttpResult& result)
{
    EngineReply reply;
    // The status stays 0 here, so refused() answers false and a lost connection is not taken for a
    // refusal.
    if (result.error != HttpError::none) {
        reply.failure = HttpClient::describe(result);
        return reply;
    }
    reply.status = result.response.status;
    if (!isAnswer(reply.status)) {
        const QString message = messageOf(result.response.body);
        reply.failure = message.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.status)
                                          : QStringLiteral("HTTP %1: %2").arg(reply.status).arg(message);
        return reply;
    }
    // An empty or malformed body gives a null document, and a JSON array fails isObject() too. The
    // status is kept, and being 2xx it does not count as refused.
    const QJsonDocument document = QJsonDocument::fromJson(result.response.body);
    if (!document.isObject()) {
        reply.failure = QStringLiteral("HTTP %1 senza un oggetto JSON").arg(reply.status);
        return reply;
    }
    reply.object = document.object();
    return reply;
}

QString EngineReply::messageOf(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue error = object.value(QStringLiteral("error"));
        if (error.isString())
            return error.toString().left(kMessageLimit);
        // toObject() on a missing or non-object "error" gives an empty object, so the lookup falls
        // through to the outer "message".
        const QJsonValue nested = error.toObject().value(QStringLiteral("message"));
        if (nested.isString())
            return nested.toString().left(kMessageLimit);
        const QJsonValue message = object.value(QStringLiteral("message"));
        if (message.isString())
            return message.toString().left(kMessageLimit);
        return {};
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // UTF-8 takes at most four bytes a character, so 800 bytes can hold 200 characters without
    // decoding a whole page.
    const QString text = utf8.decode(body.left(kMessageLimit * 4));
    if (utf8.hasError())
        return {};
    return text.simplified().left(kMessageLimit);
}

EngineError EngineError::badServerReply(const EngineReply& reply)
{
    EngineError error = badServerReply();
    // A 2xx reply with an unusable body keeps the plain description and an httpStatus of 0.
    if (reply.refused()) {
        error.description += QStringLiteral(" (") + reply.failure + QLatin1Char(')');
        error.httpStatus = reply.status;
    }
    return error;
}
