/*
 * Answers the calls about the settings window itself and passes the others on to the next window
 * controller in the chain. connectSettingsHost is separate: it fills the slots through which the
 * settings pages act on the program, and it needs a delegate whose services are ready.
 */
#include "app/SettingsWindowRouting.h"

#include "account/AuthSession.h"
#include "agent/bridge/AgentModeActivation.h"
#include "app/AppDelegate.h"
#include "app/DelegateServices.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsWindowController.h"

#include <QWidget>

SettingsWindowRouting::SettingsWindowRouting(std::shared_ptr<WindowControllers> others)
    : m_others(std::move(others))
    , m_settings(std::make_unique<SettingsWindowController>(SettingsNavigator::shared(), AuthSession::shared()))
{
}

SettingsWindowRouting::~SettingsWindowRouting() = default;

void SettingsWindowRouting::showMainWindow()
{
    m_others->showMainWindow();
}
void SettingsWindowRouting::showSettings(const QString& page)
{
    // An empty page keeps the page selected last.
    m_settings->show(page.isEmpty() ? std::nullopt : std::optional<QString>(page));
}
void SettingsWindowRouting::showOnboarding(std::function<void()> completion)
{
    m_others->showOnboarding(std::move(completion));
}
void SettingsWindowRouting::replayOnboarding(std::function<void()> completion)
{
    m_others->replayOnboarding(std::move(completion));
}
void SettingsWindowRouting::showSignInOnly(std::function<void()> completion)
{
    m_others->showSignInOnly(std::move(completion));
}
void SettingsWindowRouting::continueOnboardingAfterSignIn(std::function<void()> completion)
{
    m_others->continueOnboardingAfterSignIn(std::move(completion));
}
bool SettingsWindowRouting::isOnboardingVisible() const
{
    return m_others->isOnboardingVisible();
}
bool SettingsWindowRouting::onboardingOwnsDictationKeys() const
{
    return m_others->onboardingOwnsDictationKeys();
}
void SettingsWindowRouting::showFeedback()
{
    m_others->showFeedback();
}
void SettingsWindowRouting::showAnalytics()
{
    m_others->showAnalytics();
}
void SettingsWindowRouting::showAdminDashboard()
{
    m_others->showAdminDashboard();
}
// Both sides must hide: the settings window here, then whatever the next controllers have on
// screen.
void SettingsWindowRouting::hideWindowsForSignIn()
{
    // The pointer can be null, so it is tested before hiding.
    if (QWidget* window = m_settings->window())
        window->hide();
    m_others->hideWindowsForSignIn();
}
void SettingsWindowRouting::setAssistantOpen(bool open)
{
    m_others->setAssistantOpen(open);
}

// The slots belong to the shared host and outlast this call, so they keep their own copies of the
// service pointers they need. A second call replaces the slots set here.
void SettingsWindowRouting::connectSettingsHost(AppDelegate& delegate)
{
    auto& host = SettingsHost::shared();
    const DelegateServices& services = delegate.services();
    // The delegate is held by reference, so it must still exist whenever this slot is called.
    host.setGlobalDictationEnabled = [&delegate](bool on) { delegate.setGlobalDictationEnabled(on); };
    // Goes through the delegate's windows and not through this object, so the request starts at
    // the controller the delegate uses.
    host.sendFeedback = [windows = services.windows] { windows->showFeedback(); };
    host.stopLocalEngines = [engines = services.engines] {
        engines->stopSpeechServer();
        engines->stopLanguageModelServer();
    };
    host.refreshAgentMode = [] { AgentModeActivation::shared().refreshAgentMode(false); };
    // The answer is true whatever became of the opening, whereas the sound settings slot below
    // returns the desktop's own answer.
    host.openUrl = [desktop = services.desktop](const QUrl& url) {
        desktop->openUrl(url);
        return true;
    };
    host.openSoundSettings = [desktop = services.desktop] { return desktop->openSoundSettings(); };
}
