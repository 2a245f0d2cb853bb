#include "voiceagent/AgentTerminalKeys.h"

#include "agent/terminal/TerminalRouter.h"

namespace {
class RouterAgentTerminalKeys final : public AgentTerminalKeys {
public:
    TerminalRouteResult type(const QString& text, bool submit, const TerminalTarget& target) override
    {
        return TerminalRouter::shared().typeText(text, submit, target);
    }
    TerminalRouteResult sendEscape(const TerminalTarget& target) override
    {
        return TerminalRouter::shared().pressEscape(target);
    }
};

TerminalRouteResult notDelivered()
{
    return { TerminalRouteStrategy::frontmost, false, QStringLiteral("nessun terminale collegato") };
}
} // namespace

std::shared_ptr<AgentTerminalKeys> AgentTerminalKeys::production()
{
    return std::make_shared<RouterAgentTerminalKeys>();
}

TerminalRouteResult NullAgentTerminalKeys::type(const QString&, bool, const TerminalTarget&)
{
    return notDelivered();
}

TerminalRouteResult NullAgentTerminalKeys::sendEscape(const TerminalTarget&)
{
    return notDelivered();
}
