#include "app/wiring/SettingsWindowRouting.h"

#include "account/AuthSession.h"
#include "admin/AdminCheck.h"
#include "admin/AdminDashboardView.h"
#include "agent/bridge/AgentModeActivation.h"
#include "app/shell/AccountObjects.h"
#include "app/shell/AgentObjects.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DelegateServices.h"
#include "app/wiring/ProgramSettingsDesktop.h"
#include "core/SlotInventory.h"
#include "mcpguide/MCPConnectGuide.h"
#include "platform/AudioDeviceList.h"
#include "platform/Clipboard.h"
#include "platform/CompositorBindings.h"
#include "platform/Facility.h"
#include "platform/InputMonitor.h"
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
SettingsHost::Roles programsRoles(std::shared_ptr<DesktopIntegration> desktop, const AccountObjects& account,
    std::shared_ptr<SettingsPrivacyData> privacyData, std::shared_ptr<const NotchedScreen> screens,
    std::shared_ptr<MCPGuidePresenter> guide)
{
    SettingsHost::Roles roles = SettingsHost::Roles::ownRoles();
    roles.desktop = std::make_shared<ProgramSettingsDesktop>(std::move(desktop));
    roles.account = std::make_shared<ServerSettingsAccount>(account.loginRouter());
    roles.privacyData = std::move(privacyData);
    roles.mcpGuide = std::make_shared<OverlaySettingsMCPGuide>(std::move(guide));
    roles.notchedScreen = std::move(screens);
    roles.modelsMover = std::make_shared<ModelsFolderMover>();
    roles.mcp = std::make_shared<ServerSettingsMCP>(Facility<Clipboard>::get());
    roles.compositorBindings = Facility<CompositorBindings>::get();
    roles.inputDevices = Facility<AudioDeviceList>::get();
    roles.inputMonitor = Facility<InputMonitor>::get();
    return roles;
}
} // namespace

SettingsWindowRouting::SettingsWindowRouting(std::shared_ptr<DesktopIntegration> desktop,
    std::shared_ptr<const AccountObjects> account, std::shared_ptr<SettingsPrivacyData> privacyData,
    std::shared_ptr<const NotchedScreen> screens, std::shared_ptr<WindowControllers> others)
    : ForwardingWindowControllers(std::move(others))
    , m_session(*account->session)
    , m_guide(std::make_shared<MCPGuidePresenter>(Facility<Clipboard>::get()))
    , m_navigator(std::make_unique<SettingsNavigator>())
    , m_host(std::make_unique<SettingsHost>(UserDefaults::standard(),
          programsRoles(std::move(desktop), *account, std::move(privacyData), std::move(screens), m_guide)))
    , m_settings(std::make_unique<SettingsWindowController>(*m_navigator, m_session, *m_host))
{
}

SettingsWindowRouting::~SettingsWindowRouting() = default;

void SettingsWindowRouting::showSettings(const QString& page)
{
    // An empty page keeps the page selected last.
    m_settings->show(page.isEmpty() ? std::nullopt : std::optional<QString>(page));
    installWindowMenu(m_settings->window());
}
void SettingsWindowRouting::showAdminDashboard()
{
    // Only an administrator's account gets the window; the server still refuses anybody else's token.
    const auto& user = m_session.user();
    if (!isAdminEmail(user ? std::optional<QString>(user->email) : std::nullopt)) {
        qv::log(QStringLiteral("admin: dashboard non disponibile per questo account"));
        return;
    }
    if (!m_adminDashboard)
        m_adminDashboard = std::make_unique<AdminDashboardWindowController>(adminServices());
    m_adminDashboard->show();
}
AdminServices SettingsWindowRouting::adminServices() const
{
    return AdminServices::program(m_showHintCard);
}

void SettingsWindowRouting::hideWindowsForSignIn()
{
    if (QWidget* window = m_settings->window())
        window->hide();
    if (QWidget* window = m_adminDashboard ? m_adminDashboard->window() : nullptr)
        window->hide();
    ForwardingWindowControllers::hideWindowsForSignIn();
}

void SettingsWindowRouting::connectDelegate(AppDelegate& delegate)
{
    ForwardingWindowControllers::connectDelegate(delegate);
    SettingsHost& host = *m_host;
    // The connections end with the host or the delegate, whichever goes first.
    QObject::connect(&host, &SettingsHost::globalDictationSwitched, &delegate, &AppDelegate::setGlobalDictationEnabled);
    QObject::connect(&host, &SettingsHost::onboardingReplayRequested, &delegate, &AppDelegate::replayOnboarding);
    QObject::connect(&host, &SettingsHost::enginesRestartRequested, &delegate, &AppDelegate::restartEngines);
    // Queued, as the sheet that changed the shortcut is still recording when it tells.
    QObject::connect(
        &host, &SettingsHost::hotkeyChanged, &delegate, &AppDelegate::reinstallHotKey, Qt::QueuedConnection);
    QObject::connect(&delegate, &AppDelegate::connectorReturned, &host, &SettingsHost::connectorReturned);
    const DelegateServices& services = delegate.services();
    m_showHintCard = [home = std::weak_ptr(services.home)](const QString& word) {
        if (const auto h = home.lock())
            h->showTestHintPanel(word);
    };
    QObject::connect(&host, &SettingsHost::hintCardRequested, &delegate, m_showHintCard);
    QObject::connect(&host, &SettingsHost::feedbackRequested, &delegate, [windows = std::weak_ptr(services.windows)] {
        if (const auto w = windows.lock())
            w->showFeedback();
    });
    QObject::connect(
        &host, &SettingsHost::localEnginesStopRequested, &delegate, [engines = std::weak_ptr(services.engines)] {
            if (const auto e = engines.lock()) {
                e->stopSpeechServer();
                e->stopLanguageModelServer();
            }
        });
    QObject::connect(&host, &SettingsHost::agentFilesChanged, &delegate, [agent = services.agentObjects] {
        if (agent)
            agent->activation->refreshAgentMode(false);
        else
            qv::log(QStringLiteral("impostazioni: file degli agenti cambiati, ma la modalità agente non c'è"));
    });
    QObject::connect(&host, &SettingsHost::appearanceChanged, &delegate, [](bool dark) {
        // Every open window of the program follows at once.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QVTheme::setScheme(window, dark ? ColorScheme::dark : ColorScheme::light);
            window->update();
        }
    });
    SlotAudit::check(host.slotInventory());
}
