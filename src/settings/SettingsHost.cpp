#include "settings/SettingsHost.h"

#include "platform/Log.h"
#include "settings/KitSettingsNotices.h"
#include "settings/ModalSettingsDialogs.h"
#include "settings/ServerSettingsAccount.h"
#include "settings/SettingsAccount.h"
#include "settings/SettingsDesktop.h"
#include "settings/SettingsDialogs.h"
#include "settings/SettingsNotices.h"
#include "settings/SettingsPrivacyData.h"

#include <QMetaMethod>

SettingsHost::Roles SettingsHost::Roles::ownRoles()
{
    Roles roles;
    roles.dialogs = std::make_shared<ModalSettingsDialogs>();
    roles.notices = std::make_shared<KitSettingsNotices>();
    roles.account = std::make_shared<ServerSettingsAccount>();
    return roles;
}

SettingsHost::SettingsHost(Roles roles, QObject* parent)
    : QObject(parent)
    , m_roles(std::move(roles))
{
    QStringList absent;
    fillEmptyRole<NullSettingsDesktop>(m_roles.desktop, "desktop", absent);
    fillEmptyRole<NullSettingsDialogs>(m_roles.dialogs, "dialogs", absent);
    fillEmptyRole<NullSettingsNotices>(m_roles.notices, "notices", absent);
    fillEmptyRole<NullSettingsAccount>(m_roles.account, "account", absent);
    fillEmptyRole<NullSettingsPrivacyData>(m_roles.privacyData, "privacyData", absent);
    if (!absent.isEmpty())
        qv::log(QStringLiteral("impostazioni: senza ") + absent.join(QStringLiteral(", ")));
}

SettingsHost::~SettingsHost() = default;

SlotInventory SettingsHost::slotInventory() const
{
    // A structured binding of all the roles: a role added to them must be named here.
    const auto& [desktop, dialogs, notices, account, privacyData] = m_roles;
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("SettingsHost")
        .role("desktop", desktop)
        .role("dialogs", dialogs)
        .role("notices", notices)
        .role("account", account)
        .role("privacyData", privacyData)
        .slot("globalDictationSwitched", heard(&SettingsHost::globalDictationSwitched))
        .slot("hotkeyChanged", heard(&SettingsHost::hotkeyChanged))
        .slot("feedbackRequested", heard(&SettingsHost::feedbackRequested))
        .slot("localEnginesStopRequested", heard(&SettingsHost::localEnginesStopRequested))
        .slot("agentFilesChanged", heard(&SettingsHost::agentFilesChanged))
        .slot("appearanceChanged", heard(&SettingsHost::appearanceChanged))
        .slot("onboardingReplayRequested", heard(&SettingsHost::onboardingReplayRequested))
        .slot("enginesRestartRequested", heard(&SettingsHost::enginesRestartRequested));
}
