/*
 * Connects the assistant to the stored account token, the backend chat and Qt's global thread
 * pool.
 */
#include "assistant/ServerAssistantService.h"

#include "account/AuthTokenStore.h"

#include <QThreadPool>

ServerAssistantService::ServerAssistantService(QUrl base)
    : m_base(std::move(base))
{
}

std::optional<QString> ServerAssistantService::token()
{
    return authToken();
}

AuthOutcome<AuthClient::AssistantReply> ServerAssistantService::chat(
    const QString& token, const QList<QMap<QString, QString>>& messages, const QJsonObject& context)
{
    return AuthClient::assistantChat(m_base, token, messages, context);
}

// Returns at once. Work waits in the queue while the pool is full, and separate jobs may overlap.
void ServerAssistantService::runInBackground(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}
