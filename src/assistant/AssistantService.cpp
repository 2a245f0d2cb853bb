/*
 * Lets the assistant run without a backend: token reports nobody signed in, chat fails with a
 * fixed message, and neither touches the network.
 */
#include "assistant/AssistantService.h"

#include "platform/Log.h"

std::optional<QString> NullAssistantService::token()
{
    qv::log(QStringLiteral("assistente: servizio non collegato, nessun token"));
    return std::nullopt;
}

AuthOutcome<AuthClient::AssistantReply> NullAssistantService::chat(
    const QString&, const QList<QMap<QString, QString>>&, const QJsonObject&)
{
    qv::log(QStringLiteral("assistente: servizio non collegato, nessuna richiesta"));
    AuthError error;
    error.message = QStringLiteral("assistente non collegato");
    return AuthOutcome<AuthClient::AssistantReply>::failed(error);
}

// work runs on the calling thread and has finished when this returns, unlike with a real worker.
void NullAssistantService::runInBackground(std::function<void()> work)
{
    qv::log(QStringLiteral("assistente: servizio non collegato, lavoro eseguito subito"));
    work();
}
