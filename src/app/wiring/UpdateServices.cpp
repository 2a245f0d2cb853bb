/*
 * Builds the updater with its production roles, replaces the role for the running program with one
 * tied to this program's engines, and answers the shell's questions from the updater's state.
 * Checks, downloads and alerts are the updater's work, while the what's-new note and the feedback
 * prompt borrow its alerts role. The settings store is held by reference and must outlive this
 * object.
 */
#include "app/wiring/UpdateServices.h"

#include "app/shell/EngineControl.h"
#include "core/AppInfo.h"
#include "core/SlotInventory.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "update/FeedbackPrompt.h"
#include "update/Updater.h"

#include <QCoreApplication>

namespace {
// This program: the delegate's engine control stops the servers while it still lives, and a helper starts the
// installed program once this one has quit.
class DelegateRunningProgram final : public RunningProgram {
public:
    explicit DelegateRunningProgram(std::weak_ptr<EngineControl> engines)
        : m_engines(std::move(engines))
    {
    }
    void stopEngines() override
    {
        // The lock keeps the engine control alive through both stops; if it is already gone there
        // is nothing to stop.
        if (const auto e = m_engines.lock()) {
            e->stopSpeechServer();
            e->stopLanguageModelServer();
        }
    }
    [[nodiscard]] bool relaunch(const QString& executable) override
    {
        // The helper must be running before this program quits, as nothing else would start the
        // new one. If it can't start, the program stays open and the caller gets false.
        if (!UpdateInstaller::startRelaunchHelper(QCoreApplication::applicationPid(), executable))
            return false;
        // This asks the event loop to end and returns, so the caller still receives true.
        QCoreApplication::quit();
        return true;
    }

private:
    std::weak_ptr<EngineControl> m_engines;
};
} // namespace

namespace {
Updater::Roles programsRoles(UserDefaults& defaults, std::shared_ptr<EngineControl> engines)
{
    Updater::Roles roles = Updater::Roles::production(defaults, Scheduler::main());
    // The role keeps only a weak pointer, so the updater does not prolong the engine control's
    // life.
    roles.program = std::make_shared<DelegateRunningProgram>(std::move(engines));
    return roles;
}
} // namespace

UpdateServices::UpdateServices(
    UserDefaults& defaults, std::shared_ptr<EngineControl> engines, std::function<void()> openFeedback)
    : m_defaults(defaults)
    , m_updater(std::make_unique<Updater>(programsRoles(defaults, std::move(engines))))
    , m_openFeedback(std::move(openFeedback))
{
    SlotAudit::check(m_updater->slotInventory());
}

// Defined here because the unique pointer needs the complete Updater type to delete it, and the
// header only declares that type.
UpdateServices::~UpdateServices() = default;

void UpdateServices::start(std::function<bool()> isBusy)
{
    m_updater->start(std::move(isBusy));
    // Now with the launch check, whose signals the updater hears.
    SlotAudit::check(m_updater->slotInventory());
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
    // None means no download to show; otherwise the version and percentage are a snapshot, so
    // progress needs repeated calls.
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
    FeedbackPrompt::showWhatsNew(*m_updater->roles().alerts, m_defaults, appVersion());
}

void UpdateServices::showFeedbackPromptIfDue()
{
    FeedbackPrompt::showFeedbackPromptIfDue(
        *m_updater->roles().alerts, m_defaults, Clock::system().now(), m_openFeedback);
}
