/*
 * Makes the router-backed keys for the program, and answers every key press of the null keys with
 * one fixed result.
 */
#include "voiceagent/AgentTerminalKeys.h"

#include "voiceagent/RouterAgentTerminalKeys.h"

namespace {
TerminalRouteResult notDelivered()
{
    // Both null methods share this value, so typing and Escape report the same reason whatever the
    // target.
    return { TerminalRouteStrategy::frontmost, false, QStringLiteral("nessun terminale collegato") };
}
} // namespace

std::shared_ptr<AgentTerminalKeys> AgentTerminalKeys::production(TerminalRouter& router)
{
    return std::make_shared<RouterAgentTerminalKeys>(router);
}

TerminalRouteResult NullAgentTerminalKeys::type(const QString&, bool, const TerminalTarget&)
{
    return notDelivered();
}

TerminalRouteResult NullAgentTerminalKeys::sendEscape(const TerminalTarget&)
{
    return notDelivered();
}
