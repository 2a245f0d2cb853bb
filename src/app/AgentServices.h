#pragma once

#include <QString>
#include <functional>
#include <memory>

// Agent mode and the voice assistant's hooks.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class AgentServices {
public:
    virtual ~AgentServices() = default;
    virtual void refreshAgentMode() = 0;
    virtual void publishDictationHotkeyHandlers(std::function<void()> keyDown, std::function<void()> keyUp) = 0;
    virtual void setVoiceHintHandler(std::function<void(const QString& hint)> showHint) = 0;

    [[nodiscard]] static std::shared_ptr<AgentServices> makeNull();
};
