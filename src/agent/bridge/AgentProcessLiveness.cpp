/*
 * Answers each liveness question with true, whatever the arguments; m_told limits the log line to
 * one per object.
 */
#include "agent/bridge/AgentProcessLiveness.h"

#include "platform/Log.h"

bool NullAgentProcessLiveness::isAlive(qint32, const std::optional<QString>&) const
{
    if (!m_told) {
        m_told = true;
        qv::log(QStringLiteral(
            "AGENT sessioni: nessuna tabella dei processi, nessuna sessione chiusa per processo sparito"));
    }
    return true;
}
