#pragma once

#include "app/shell/AgentServices.h"

#include <QObject>

struct AgentObjects;
class DesktopIntegration;
class VoceAI;

// Agent mode through the agent bridge's activation, with the voice-to-agent controller: its shortcut
// shares the dictation shortcut's handlers and lives while agent mode is on.
class AgentModeServices final : public AgentServices {
public:
    // objects: the activation it drives and the card it starts and stops with agent mode. desktop: where a bridge
    // that could not start is explained to the user (nothing when null).
    explicit AgentModeServices(
        std::shared_ptr<const AgentObjects> objects, std::shared_ptr<DesktopIntegration> desktop = nullptr);
    void refreshAgentMode() override;
    void setVoiceHintHandler(std::function<void(const QString& hint)> showHint) override;
    void noteDictationStart(const std::optional<QString>& target) override;
    void disarmVoiceToAgent() override;
    [[nodiscard]] std::optional<QString> voiceToAgentPlan(const std::optional<QString>& target) override;

    [[nodiscard]] const AgentObjects& objects() const { return *m_objects; }
    // The objects' voice-to-agent controller, the one the dictation road delivers through.
    [[nodiscard]] const std::shared_ptr<VoceAI>& voice() const { return m_voice; }

private:
    std::shared_ptr<const AgentObjects> m_objects;
    std::shared_ptr<VoceAI> m_voice;
    QObject m_connections; // ends the connections with this object
    QMetaObject::Connection m_voiceHints;
};
