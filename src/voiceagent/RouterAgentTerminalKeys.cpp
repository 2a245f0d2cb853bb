/*
 * Maps the two key operations straight onto the terminal router and returns its result unchanged,
 * holding the router by reference without owning it.
 */
#include "voiceagent/RouterAgentTerminalKeys.h"

#include "agent/terminal/TerminalRouter.h"

RouterAgentTerminalKeys::RouterAgentTerminalKeys(TerminalRouter& router)
    : m_router(router)
{
}

TerminalRouteResult RouterAgentTerminalKeys::type(const QString& text, bool submit, const TerminalTarget& target)
{
    return m_router.typeText(text, submit, target);
}

TerminalRouteResult RouterAgentTerminalKeys::sendEscape(const TerminalTarget& target)
{
    return m_router.pressEscape(target);
}
