/*
 * Builds the settings window with everything its pages use, and routes what the pages ask for. The
 * pages talk to one SettingsHost: its roles give them the program's services, and its signals go
 * on to WindowRequests or are handled here, as for stopping the local servers, refreshing the
 * agent mode and changing the colours. The admin dashboard is made only when an administrator
 * first opens it. Hiding for sign-in and a connector's return are handled here first and then
 * passed to the base class for the other windows.
 */
#include "app/wiring/SettingsWindowRouting.h"

#include "account/AuthSession.h"
#include "admin/AdminCheck.h"
#include "admin/AdminDashboardView.h"
#include "agent/bridge/AgentModeActivation.h"
#include "app/shell/AccountObjects.h"
#include "app/shell/AgentObjects.h"
#include "app/shell/EngineControl.h"
#include "app/shell/WindowRequests.h"
#include "app/wiring/ProgramSettingsDesktop.h"
#include "core/SlotInventory.h"
#include "mcpguide/MCPConnectGuide.h"
#include "platform/Clock.h"
#include "platform/DesktopFacilities.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/ModelsFolderMover.h"
#include "settings/OverlaySettingsMCPGuide.h"
#include "settings/ServerSettingsAccount.h"
#include "settings/ServerSettingsMCP.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsPrivacyData.h"
#include "settings/SettingsWindowController.h"
#include "uikit/QVTheme.h"

#include <QApplication>
#include <QWidget>

namespace {
SettingsHost::Roles programsRoles(UserDefaults& defaults, std::shared_ptr<DesktopIntegration> desktop,
    const AccountObjects& account, std::shared_ptr<SettingsPrivacyData> privacyData,
    std::shared_ptr<const NotchedScreen> screens, std::shared_ptr<MCPGuidePresenter> guide,
    const DesktopFacilities& facilities)
{
    // Starts from the host's own roles and replaces those below with the program's; a role not
    // assigned here keeps what ownRoles gave it.
    SettingsHost::Roles roles = SettingsHost::Roles::ownRoles();
    roles.desktop = std::make_shared<ProgramSettingsDesktop>(std::move(desktop));
    roles.account = std::make_shared<ServerSettingsAccount>(account.loginRouter());
    roles.privacyData = std::move(privacyData);
    // The presenter is shared with the routing's m_guide, so guide() returns the very one the
    // pages open.
    roles.mcpGuide = std::make_shared<OverlaySettingsMCPGuide>(std::move(guide));
    roles.notchedScreen = std::move(screens);
    roles.modelsMover = std::make_shared<ModelsFolderMover>(defaults);
    roles.mcp = std::make_shared<ServerSettingsMCP>(facilities.clipboard);
    roles.compositorBindings = facilities.compositorBindings;
    roles.inputDevices = facilities.audioDevices;
    roles.inputMonitor = facilities.input;
    return roles;
}
} // namespace

// The order of the members matters. The guide exists before the host, whose roles share it, and
// the navigator and host exist before the window controller, which is built on references to them;
// destruction runs the other way round. account and its session are dereferenced at once, so
// neither may be null, and the session must outlive this object. requests is copied rather than
// moved because the body and the hint card callback still need it.
SettingsWindowRouting::SettingsWindowRouting(UserDefaults& defaults, std::shared_ptr<WindowRequests> requests,
    std::shared_ptr<DesktopIntegration> desktop, std::shared_ptr<const AccountObjects> account,
    std::shared_ptr<SettingsPrivacyData> privacyData, std::shared_ptr<const NotchedScreen> screens,
    std::shared_ptr<EngineControl> engines, std::shared_ptr<const AgentObjects> agent,
    std::shared_ptr<WindowControllers> others, const DesktopFacilities& facilities)
    : ForwardingWindowControllers(requests, std::move(others))
    , m_session(*account->session)
    , m_guide(std::make_shared<MCPGuidePresenter>(facilities.clipboard))
    , m_navigator(std::make_unique<SettingsNavigator>())
    , m_host(std::make_unique<SettingsHost>(defaults, Scheduler::main(),
          programsRoles(
              defaults, std::move(desktop), *account, std::move(privacyData), std::move(screens), m_guide, facilities)))
    , m_settings(std::make_unique<SettingsWindowController>(*m_navigator, m_session, *m_host))
    , m_showHintCard([requests](const QString& word) { Q_EMIT requests->hintCardWanted(word); })
{
    SettingsHost& host = *m_host;
    // A plain pointer is enough as the receiver, since Qt drops the connections when either end is
    // destroyed.
    WindowRequests* asked = requests.get();
    QObject::connect(&host, &SettingsHost::globalDictationSwitched, asked, &WindowRequests::globalDictationSwitched);
    QObject::connect(
        &host, &SettingsHost::onboardingReplayRequested, asked, &WindowRequests::onboardingReplayRequested);
    QObject::connect(&host, &SettingsHost::enginesRestartRequested, asked, &WindowRequests::enginesRestartRequested);
    QObject::connect(&host, &SettingsHost::hotkeyChanged, asked, &WindowRequests::hotKeyChanged);
    QObject::connect(&host, &SettingsHost::hintCardRequested, asked, &WindowRequests::hintCardWanted);
    QObject::connect(&host, &SettingsHost::feedbackRequested, asked, &WindowRequests::feedbackWanted);
    // The closure owns its share of the engines, and the host as context ends the connection with
    // the host.
    QObject::connect(&host, &SettingsHost::localEnginesStopRequested, &host, [engines = std::move(engines)] {
        engines->stopSpeechServer();
        engines->stopLanguageModelServer();
    });
    // agent may be null, when the program has no agent mode; the change is then only logged.
    QObject::connect(&host, &SettingsHost::agentFilesChanged, &host, [agent = std::move(agent)] {
        if (agent)
            agent->activation->refreshAgentMode(false);
        else
            qv::log(QStringLiteral("impostazioni: file degli agenti cambiati, ma la modalità agente non c'è"));
    });
    QObject::connect(&host, &SettingsHost::appearanceChanged, &host, [](bool dark) {
        // Every open window of the program follows at once.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QVTheme::setScheme(window, dark ? ColorScheme::dark : ColorScheme::light);
            // Asks for a repaint, so that the window is drawn again in the new scheme.
            window->update();
        }
    });
    // Checked last, once the host has been built with its roles.
    SlotAudit::check(host.slotInventory());
}

// Defined here because the unique_ptr members need complete types to delete what they own.
SettingsWindowRouting::~SettingsWindowRouting() = default;

void SettingsWindowRouting::showSettings(const QString& page)
{
    // An empty page keeps the page selected last.
    m_settings->show(page.isEmpty() ? std::nullopt : std::optional<QString>(page));
    // Comes after show because the window may not exist earlier; hideWindowsForSignIn tests for
    // that same case.
    installWindowMenu(m_settings->window());
}
void SettingsWindowRouting::showAdminDashboard()
{
    // Only an administrator's account gets the window; the server still refuses anybody else's token.
    const auto& user = m_session.user();
    // Checked at each opening, even when the dashboard already exists, because the account may
    // have changed since. With nobody signed in, the check gets no e-mail.
    if (!isAdminEmail(user ? std::optional<QString>(user->email) : std::nullopt)) {
        qv::log(QStringLiteral("admin: dashboard non disponibile per questo account"));
        return;
    }
    // Made once and kept, so later openings show the same window controller.
    if (!m_adminDashboard)
        m_adminDashboard = std::make_unique<AdminDashboardWindowController>(adminServices());
    m_adminDashboard->show();
}
AdminServices SettingsWindowRouting::adminServices() const
{
    return AdminServices::program(m_showHintCard, m_host->defaults(), Scheduler::main());
}

void SettingsWindowRouting::hideWindowsForSignIn()
{
    if (QWidget* window = m_settings->window())
        window->hide();
    // The controller is missing until the first opening, and its window may be null too, so both
    // are tested.
    if (QWidget* window = m_adminDashboard ? m_adminDashboard->window() : nullptr)
        window->hide();
    // The windows of the wrapped controllers are left to the base class; without this call they
    // would stay open during sign-in.
    ForwardingWindowControllers::hideWindowsForSignIn();
}

void SettingsWindowRouting::connectorReturned()
{
    // Tells the settings pages first; the base call then passes the return on to the wrapped
    // controllers.
    Q_EMIT m_host->connectorReturned();
    ForwardingWindowControllers::connectorReturned();
}
