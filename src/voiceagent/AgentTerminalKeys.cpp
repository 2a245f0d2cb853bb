#include "voiceagent/AgentTerminalKeys.h"

#include "agent/terminal/TerminalRouter.h"

namespace {
class RouterAgentTerminalKeys final : public AgentTerminalKeys {
public:
    explicit RouterAgentTerminalKeys(TerminalRouter& router)
        : m_router(router)
    {
    }
    TerminalRouteResult type(const QString& text, bool submit, const TerminalTarget& target) override
    {
        return m_router.typeText(text, submit, target);
    }
    TerminalRouteResult sendEscape(const TerminalTarget& target) override { return m_router.pressEscape(target); }

private:
    TerminalRouter& m_router;
};

TerminalRouteResult notDelivered()
{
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
