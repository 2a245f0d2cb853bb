#pragma once

#include "assistant/AssistantChatRequest.h"
#include "core/SlotInventory.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// Where the assistant's requests go: the account's token, the backend's chat, and the worker they run on.
class AssistantService {
public:
    virtual ~AssistantService() = default;
    // None or empty: nobody is signed in.
    [[nodiscard]] virtual std::optional<QString> token() = 0;
    // Blocking; called off the main thread.
    [[nodiscard]] virtual AuthOutcome<AuthClient::AssistantReply> chat(
        const QString& token, const QList<QMap<QString, QString>>& messages, const QJsonObject& context)
        = 0;
    // Runs work on a worker thread.
    virtual void runInBackground(std::function<void()> work) = 0;
};

// No backend: nobody counts as signed in, so no request is made.
class NullAssistantService final : public AssistantService, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() override;
    [[nodiscard]] AuthOutcome<AuthClient::AssistantReply> chat(
        const QString& token, const QList<QMap<QString, QString>>& messages, const QJsonObject& context) override;
    void runInBackground(std::function<void()> work) override;
};
