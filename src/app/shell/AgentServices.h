#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Agent mode and the voice assistant's hooks.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class AgentServices {
public:
    virtual ~AgentServices() = default;
    virtual void refreshAgentMode() = 0;
    virtual void setVoiceHintHandler(std::function<void(const QString& hint)> showHint) = 0;
    // The voice-to-agent controller around a dictation: started in target, refused or cancelled, and the
    // agent session the finished text goes to (none: it is typed as usual).
    virtual void noteDictationStart(const std::optional<QString>& target) = 0;
    virtual void disarmVoiceToAgent() = 0;
    [[nodiscard]] virtual std::optional<QString> voiceToAgentPlan(const std::optional<QString>& target) = 0;

    [[nodiscard]] static std::shared_ptr<AgentServices> makeNull();
};
