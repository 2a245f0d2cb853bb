/*
 * Answers when no program is attached: both calls log and return at once, without reading the
 * proposal or touching any setting.
 */
#include "assistant/AssistantProgram.h"

#include "platform/Log.h"

QJsonObject NullAssistantProgram::context()
{
    qv::log(QStringLiteral("assistente: programma non collegato, nessuna istantanea delle impostazioni"));
    return {};
}

AssistantActionResult NullAssistantProgram::perform(const AssistantAction&)
{
    qv::log(QStringLiteral("assistente: programma non collegato, proposta non eseguita"));
    return AssistantActionResult::failed(QStringLiteral("Non collegato."));
}
