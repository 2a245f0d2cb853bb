#pragma once

#include "assistant/AssistantService.h"

#include <QUrl>

// The program's: the account's token, the chat of the backend at base, the global thread pool.
class ServerAssistantService final : public AssistantService {
public:
    explicit ServerAssistantService(QUrl base);
    [[nodiscard]] std::optional<QString> token() override;
    [[nodiscard]] AuthOutcome<AuthClient::AssistantReply> chat(
        const QString& token, const QList<QMap<QString, QString>>& messages, const QJsonObject& context) override;
    void runInBackground(std::function<void()> work) override;

private:
    QUrl m_base;
};
