#pragma once

#include "settings/AgentHookSwitch.h"

#include <QWidget>

#include <memory>

class NotchedScreen;
class Scheduler;
class UserDefaults;
class QVPanelToggle;

// "Agentic Mode": the agent-mode explainer (which names the notch only where the screens have one) and the one
// switch that connects both coding agents.
class AgentsGroup final : public QWidget {
    Q_OBJECT
public:
    // defaults: the user's settings the film's colours follow (outlive the group).
    AgentsGroup(std::shared_ptr<const NotchedScreen> screens, const UserDefaults& defaults, Scheduler& scheduler,
        AgentHookSwitch::Locations locations = AgentModeActivation::defaultLocations(), QWidget* parent = nullptr);

    [[nodiscard]] bool hooksInstalled() const { return m_hooksInstalled; }
    void setAgentHooks(bool on);
    // Reads the agents' files again (the application came to the front).
    void recheck();
    [[nodiscard]] QVPanelToggle* toggleRow() const { return m_toggle; }

Q_SIGNALS:
    // The switch changed the agents' files.
    void hooksChanged();

private:
    AgentHookSwitch::Locations m_locations;
    bool m_hooksInstalled;
    QVPanelToggle* m_toggle;
};
