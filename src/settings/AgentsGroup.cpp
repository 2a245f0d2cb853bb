/*
 * Shows the agent-mode animation above a single switch, and keeps that switch equal to what the
 * agents' files say. A click goes through setAgentHooks(), which changes the files and then sets
 * the switch from the check's answer; coming back to the application runs the check alone. Both
 * paths store the answer in the same flag and silence the switch while setting it, since its own
 * signal would start the file work again.
 */
#include "settings/AgentsGroup.h"

#include "core/Localization.h"
#include "settings/SettingsShowcase.h"
#include "settings/SettingsWidgets.h"
#include "uikit/PanelTexts.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QGuiApplication>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The locations must be initialised before the flag, whose first value is read from the files they
// name; members are initialised in declaration order, so the header must keep them in this order.
AgentsGroup::AgentsGroup(std::shared_ptr<const NotchedScreen> screens, const UserDefaults& defaults,
    Scheduler& scheduler, AgentHookSwitch::Locations locations, QWidget* parent)
    : QWidget(parent)
    , m_locations(std::move(locations))
    , m_hooksInstalled(AgentHookSwitch::agentHooksInPlace(m_locations))
{
    auto* layout = SettingsWidgets::column(this, 0);
    auto* group = new QVPanelGroup(translate(QStringLiteral("Modalità Agentica"), QStringLiteral("Agentic Mode")));
    group->addRow(PanelTexts::block(
        SettingsShowcase::AgenticModeAnimation(std::move(screens), QVTheme::schemeOf(this), defaults, scheduler)));
    group->addRow(new QVPanelSep);
    m_toggle
        = new QVPanelToggle(translate(QStringLiteral("Collega i tuoi agenti"), QStringLiteral("Connect your agents")),
            translate(QStringLiteral("Collega Claude Code e Codex: ti avvisano nella barra e rispondi a voce."),
                QStringLiteral("Connect Claude Code and Codex: they ping you in the bar, you reply by voice.")),
            false, m_hooksInstalled, scheduler, [this](bool on) { setAgentHooks(on); });
    group->addRow(m_toggle);
    layout->addWidget(group);
    // Files may be edited elsewhere while the application is in the background, hence the check on
    // return. Passing this as the context ends the connection when the group is destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            recheck();
    });
}

void AgentsGroup::setAgentHooks(bool on)
{
    m_hooksInstalled = AgentHookSwitch::setAgentHooks(on, m_locations);
    // The switch shows the check, without running its action again.
    const QSignalBlocker quiet(m_toggle->toggle());
    // After a click to on that did not fully succeed, the check is false and the switch moves back
    // to off.
    m_toggle->toggle()->setOn(m_hooksInstalled);
    // The blocker silences the toggle's signals, not the group's, so this one still gets out. It
    // is sent after either click, even if the check gives the same answer as before.
    Q_EMIT hooksChanged();
}

void AgentsGroup::recheck()
{
    m_hooksInstalled = AgentHookSwitch::agentHooksInPlace(m_locations);
    // The switch shows the check, without running its action again.
    const QSignalBlocker quiet(m_toggle->toggle());
    m_toggle->toggle()->setOn(m_hooksInstalled);
}
