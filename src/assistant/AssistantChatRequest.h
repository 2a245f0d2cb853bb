#pragma once

#include "account/AuthError.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The assistant chat's one request: the recent conversation and a settings snapshot go to the
// backend, the answer and the proposed actions come back. Blocks (40 s): call it off the main thread.
namespace AuthClient {

struct AssistantActionDTO {
    QString type;
    std::optional<bool> mutates;
    std::optional<QString> section;
    std::optional<QString> level;
    std::optional<QStringList> terms;
    std::optional<QString> term;
    std::optional<QString> trigger;
    std::optional<QString> text;
    std::optional<QString> title;
    bool operator==(const AssistantActionDTO&) const = default;
};

struct AssistantReply {
    QString reply;
    std::optional<QList<AssistantActionDTO>> actions;
    std::optional<bool> fallback;
    bool operator==(const AssistantReply&) const = default;
};

// Strict: a missing "reply", an action without "type" or any member of the wrong type fails the
// whole reply, with the decoder's description.
[[nodiscard]] std::optional<AssistantReply> decodeAssistantReply(const QByteArray& body, QString* error);

// messages: {"role", "content"} maps, oldest first. Fails with AuthError (401 unauthorized, 429
// server "rate_limited", any other status server with the body) or the decoder's error.
[[nodiscard]] AuthOutcome<AssistantReply> assistantChat(
    const QUrl& base, const QString& token, const QList<QMap<QString, QString>>& messages, const QJsonObject& context);

} // namespace AuthClient
