#pragma once

#include "platform/HttpClient.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// An engine's reply as every engine client reads it (the local speech and language-model servers, Ollama, the
// cloud). Only a 2xx reply is an answer: a reply of any other status is the engine's refusal whatever its body
// holds, as an error page may carry the very field an answer would.
struct EngineReply {
    // The body's JSON object; present only for a 2xx reply whose body is one.
    std::optional<QJsonObject> object;
    // The reply's status; 0 when no reply came.
    int status = 0;
    // Why there is no object, for the log: the transport's error, the status with the engine's own message, or
    // a body that is not a JSON object. Empty when there is one.
    QString failure;

    // A reply came, with a status outside 2xx.
    [[nodiscard]] bool refused() const { return status != 0 && !object && !isAnswer(status); }

    [[nodiscard]] static bool isAnswer(int status) { return status >= 200 && status < 300; }
    [[nodiscard]] static EngineReply read(const HttpResult& result);
    // The engine's own words in an error body: "error" (a string, or an object's "message"), else "message",
    // else the start of a body that is text; empty when it says nothing.
    [[nodiscard]] static QString messageOf(const QByteArray& body);
};
