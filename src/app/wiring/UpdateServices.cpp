#include "app/wiring/UpdateServices.h"

#include "app/shell/EngineControl.h"
#include "core/AppInfo.h"
#include "core/SlotInventory.h"
#include "platform/Clock.h"
#include "update/FeedbackPrompt.h"
#include "update/Updater.h"

UpdateServices::UpdateServices(std::shared_ptr<EngineControl> engines, std::function<void()> openFeedback)
    : m_updater(std::make_unique<Updater>())
    , m_openFeedback(std::move(openFeedback))
{
    std::weak_ptr<EngineControl> weak = engines;
    m_updater->setStopEngines([weak] {
        if (const auto e = weak.lock()) {
            e->stopSpeechServer();
            e->stopLanguageModelServer();
        }
    });
    SlotAudit::check(m_updater->slotInventory());
}

UpdateServices::~UpdateServices() = default;

void UpdateServices::start(std::function<bool()> isBusy)
{
    m_updater->setIsBusy(std::move(isBusy));
    m_updater->start();
}

std::optional<QString> UpdateServices::availableVersion() const
{
    // Nothing to offer while that update is already on its way.
    if (m_updater->isInstalling())
        return std::nullopt;
    if (const auto& entry = m_updater->available())
        return entry->version;
    return std::nullopt;
}

std::optional<UpdaterControl::Download> UpdateServices::download() const
{
    if (const auto& d = m_updater->download())
        return Download { d->version, d->percent() };
    return std::nullopt;
}

void UpdateServices::offerAvailableUpdate()
{
    if (const auto& entry = m_updater->available())
        m_updater->showUpdateAlert(*entry, true);
}

void UpdateServices::checkForUpdates()
{
    m_updater->checkNow();
}

void UpdateServices::showWhatsNew()
{
    FeedbackPrompt::showWhatsNew(&UpdateAlertWindow::present, appVersion());
}

void UpdateServices::showFeedbackPromptIfDue()
{
    FeedbackPrompt::showFeedbackPromptIfDue(&UpdateAlertWindow::present, Clock::system().now(), m_openFeedback);
}
