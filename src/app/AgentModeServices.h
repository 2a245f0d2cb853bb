#pragma once

#include "app/AgentServices.h"

#include <QObject>

class DesktopIntegration;

// Agent mode through the agent bridge's activation. The voice assistant's hint and the shared
// hot-key slot have no owner yet and do nothing here.
class AgentModeServices final : public AgentServices {
public:
    // desktop: where a bridge that could not start is explained to the user (nothing when null).
    explicit AgentModeServices(std::shared_ptr<DesktopIntegration> desktop = nullptr);
    void refreshAgentMode() override;
    void publishDictationHotkeyHandlers(std::function<void()> keyDown, std::function<void()> keyUp) override;
    void setVoiceHintHandler(std::function<void(const QString& hint)> showHint) override;
    // The voice-to-agent controller is not part of this build: dictations are typed as usual.
    void noteDictationStart(const std::optional<QString>& target) override;
    void disarmVoiceToAgent() override;
    [[nodiscard]] std::optional<QString> voiceToAgentPlan(const std::optional<QString>& target) override;

private:
    QObject m_connections; // ends the connections with this object
};
