/*
 * Agent services that hold no state: the hint handler is dropped without being kept or called, and
 * dictation notes change nothing.
 */
#include "app/shell/AgentServices.h"

namespace {
class NullAgentServices final : public AgentServices {
public:
    void refreshAgentMode() override { }
    void setVoiceHintHandler(std::function<void(const QString& hint)> showHint) override { Q_UNUSED(showHint) }
    void noteDictationStart(const std::optional<QString>& target) override { Q_UNUSED(target) }
    void disarmVoiceToAgent() override { }
    std::optional<QString> voiceToAgentPlan(const std::optional<QString>& target) override
    {
        // No target yields a session, so no dictation is routed to an agent.
        Q_UNUSED(target)
        return std::nullopt;
    }
};
} // namespace

std::shared_ptr<AgentServices> AgentServices::makeNull()
{
    return std::make_shared<NullAgentServices>();
}
