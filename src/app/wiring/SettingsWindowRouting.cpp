#include "app/wiring/SettingsWindowRouting.h"
#include "personalization/VoiceImprint.h"

#include <QPointer>

#include "account/AuthSession.h"
#include "admin/AdminCheck.h"
#include "admin/AdminDashboardView.h"
#include "agent/bridge/AgentModeActivation.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DelegateServices.h"
#include "audios/sync/AudiosSyncer.h"
#include "core/SlotInventory.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsWindowController.h"

#include <QWidget>

#include <thread>

SettingsWindowRouting::SettingsWindowRouting(std::shared_ptr<WindowControllers> others)
    : ForwardingWindowControllers(std::move(others))
    , m_settings(std::make_unique<SettingsWindowController>(SettingsNavigator::shared(), AuthSession::shared()))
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
    const auto& user = AuthSession::shared().user();
    if (!isAdminEmail(user ? std::optional<QString>(user->email) : std::nullopt)) {
        qv::log(QStringLiteral("admin: dashboard non disponibile per questo account"));
        return;
    }
    if (!m_adminDashboard)
        m_adminDashboard = std::make_unique<AdminDashboardWindowController>(AdminServices::program());
    m_adminDashboard->show();
}
void SettingsWindowRouting::hideWindowsForSignIn()
{
    if (QWidget* window = m_settings->window())
        window->hide();
    if (QWidget* window = m_adminDashboard ? m_adminDashboard->window() : nullptr)
        window->hide();
    ForwardingWindowControllers::hideWindowsForSignIn();
}

void SettingsWindowRouting::connectSettingsHost(AppDelegate& delegate)
{
    // The host is a static that outlives the delegate and the application: it holds the services weakly,
    // so the windows are never destroyed at exit, after the application object.
    auto& host = SettingsHost::shared();
    const DelegateServices& services = delegate.services();
    QPointer<AppDelegate> weakDelegate(&delegate);
    host.setGlobalDictationEnabled = [weakDelegate](bool on) {
        if (weakDelegate)
            weakDelegate->setGlobalDictationEnabled(on);
    };
    // The audios sync's switch and the deletion of what it synced (the request runs off the main thread).
    if (AudiosSyncer::shared()) {
        host.switchAudiosSync = [](bool on) {
            if (const auto syncer = AudiosSyncer::shared())
                syncer->switchSync(on);
        };
        host.wipeRemoteAudios = [](std::function<void(bool ok)> done) {
            std::thread([done = std::move(done)] {
                const auto syncer = AudiosSyncer::shared();
                const bool ok = syncer && syncer->wipeRemoteAudios();
                onMain([done, ok] { done(ok); });
            }).detach();
        };
    }
    host.sendFeedback = [windows = std::weak_ptr(services.windows)] {
        if (const auto w = windows.lock())
            w->showFeedback();
    };
    host.stopLocalEngines = [engines = std::weak_ptr(services.engines)] {
        if (const auto e = engines.lock()) {
            e->stopSpeechServer();
            e->stopLanguageModelServer();
        }
    };
    host.refreshAgentMode = [] { AgentModeActivation::shared().refreshAgentMode(false); };
    host.replayOnboarding = [weakDelegate] {
        if (weakDelegate)
            weakDelegate->replayOnboarding();
    };
    host.restartEngines = [weakDelegate] {
        if (weakDelegate)
            weakDelegate->restartEngines();
    };
    host.openUrl = [desktop = std::weak_ptr(services.desktop)](const QUrl& url) {
        const auto d = desktop.lock();
        if (d)
            d->openUrl(url);
        return bool(d);
    };
    host.openSoundSettings = [desktop = std::weak_ptr(services.desktop)] {
        const auto d = desktop.lock();
        return d && d->openSoundSettings();
    };
    host.voiceImprint
        = [] { return std::optional<QByteArray>(VoiceImprint::current(QDateTime::currentDateTime()).jsonData()); };
    SlotAudit::check(host.slotInventory());
}
