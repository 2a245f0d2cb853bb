/*
 * Turns a partly filled set of roles into a complete one when the host is built, so that the
 * accessors can dereference a role without testing it. Gaps are filled with Null implementations
 * and named together in one log line, while a missing models mover gets a real object. The
 * inventory later reads the same set, along with the state of the signals' connections.
 */
#include "settings/SettingsHost.h"

#include "platform/AudioDeviceList.h"
#include "platform/Clipboard.h"
#include "platform/CompositorBindings.h"
#include "platform/InputMonitor.h"
#include "core/NotchedScreen.h"
#include "platform/Log.h"
#include "settings/KitSettingsNotices.h"
#include "settings/ModelsFolderMover.h"
#include "settings/ModalSettingsDialogs.h"
#include "settings/ServerSettingsAccount.h"
#include "settings/ServerSettingsConnectors.h"
#include "settings/ServerSettingsMCP.h"
#include "settings/SettingsAccount.h"
#include "settings/SettingsConnectors.h"
#include "settings/SettingsDesktop.h"
#include "settings/SettingsDialogs.h"
#include "settings/SettingsMCP.h"
#include "settings/SettingsMCPGuide.h"
#include "settings/SettingsNotices.h"
#include "settings/SettingsPrivacyData.h"

#include <QMetaMethod>

namespace {

// An empty facility gets the platform's Null one, which says it is not available.
template <class Service> void fillEmptyFacility(std::shared_ptr<Service>& held, const char* name, QStringList& names)
{
    // A facility's Null object comes from its own makeNull(), whereas a role needs its Null class
    // named at the call. A facility already given is left alone and its name stays out of the
    // list.
    if (held)
        return;
    held = Service::makeNull();
    names.append(QLatin1String(name));
}

} // namespace

SettingsHost::Roles SettingsHost::Roles::ownRoles()
{
    Roles roles;
    roles.dialogs = std::make_shared<ModalSettingsDialogs>();
    roles.notices = std::make_shared<KitSettingsNotices>();
    // Built without a router, so openSignIn() on this default only logs; an owner that wants the
    // browser sign-in has to put in an account role that has one.
    roles.account = std::make_shared<ServerSettingsAccount>();
    roles.connectors = std::make_shared<ServerSettingsConnectors>();
    roles.mcp = std::make_shared<ServerSettingsMCP>(Clipboard::makeNull());
    return roles;
}

SettingsHost::SettingsHost(UserDefaults& defaults, Scheduler& scheduler, Roles roles, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_roles(std::move(roles))
{
    // Collects the names of the roles found empty, in the order of the calls below.
    QStringList absent;
    fillEmptyRole<NullSettingsDesktop>(m_roles.desktop, "desktop", absent);
    fillEmptyRole<NullSettingsDialogs>(m_roles.dialogs, "dialogs", absent);
    fillEmptyRole<NullSettingsNotices>(m_roles.notices, "notices", absent);
    fillEmptyRole<NullSettingsAccount>(m_roles.account, "account", absent);
    fillEmptyRole<NullSettingsPrivacyData>(m_roles.privacyData, "privacyData", absent);
    fillEmptyRole<NullSettingsConnectors>(m_roles.connectors, "connectors", absent);
    fillEmptyRole<NullSettingsMCP>(m_roles.mcp, "mcp", absent);
    fillEmptyRole<NullSettingsMCPGuide>(m_roles.mcpGuide, "mcpGuide", absent);
    fillEmptyFacility(m_roles.compositorBindings, "compositorBindings", absent);
    fillEmptyFacility(m_roles.inputDevices, "inputDevices", absent);
    fillEmptyFacility(m_roles.inputMonitor, "inputMonitor", absent);
    fillEmptyRole<NullNotchedScreen>(m_roles.notchedScreen, "notchedScreen", absent);
    // With the roles of ownRoles() the line names desktop, privacyData, mcpGuide, the three
    // facilities and notchedScreen.
    if (!absent.isEmpty())
        qv::log(QStringLiteral("impostazioni: senza ") + absent.join(QStringLiteral(", ")));
    // Made after the log line because a missing mover is normal and not reported as absent. It is
    // built on the host's own settings store; an owner that passes its own mover keeps a share in
    // it.
    if (!m_roles.modelsMover)
        m_roles.modelsMover = std::make_shared<ModelsFolderMover>(m_defaults);
}

SettingsHost::~SettingsHost() = default;

// The binding below goes by position, not by name: its order must follow the declaration order in
// Roles, or a role would be listed under another's name.
SlotInventory SettingsHost::slotInventory() const
{
    // A structured binding of all the roles: a role added to them must be named here.
    // The models mover is an object the host always holds, not a role.
    const auto& [desktop, dialogs, notices, account, privacyData, connectors, mcp, mcpGuide, notchedScreen, modelsMover,
        compositorBindings, inputDevices, inputMonitor]
        = m_roles;
    // Asks for the connections as they are at this moment, so the inventory is only meaningful
    // once the owner has connected its listeners. The lambda captures this because
    // isSignalConnected() is a protected member of QObject.
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("SettingsHost")
        .role("desktop", desktop)
        .role("dialogs", dialogs)
        .role("notices", notices)
        .role("account", account)
        .role("privacyData", privacyData)
        .role("connectors", connectors)
        .role("mcp", mcp)
        .role("mcpGuide", mcpGuide)
        .role("notchedScreen", notchedScreen)
        .role("compositorBindings", compositorBindings)
        .role("inputDevices", inputDevices)
        .role("inputMonitor", inputMonitor)
        .slot("globalDictationSwitched", heard(&SettingsHost::globalDictationSwitched))
        .slot("hotkeyChanged", heard(&SettingsHost::hotkeyChanged))
        .slot("feedbackRequested", heard(&SettingsHost::feedbackRequested))
        .slot("localEnginesStopRequested", heard(&SettingsHost::localEnginesStopRequested))
        .slot("agentFilesChanged", heard(&SettingsHost::agentFilesChanged))
        .slot("appearanceChanged", heard(&SettingsHost::appearanceChanged))
        .slot("onboardingReplayRequested", heard(&SettingsHost::onboardingReplayRequested))
        .slot("enginesRestartRequested", heard(&SettingsHost::enginesRestartRequested));
}
