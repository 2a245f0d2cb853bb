/*
 * Connects after-delivery learning to the real desktop, settings store, clock and thread pool. The
 * file paths and the learning context are looked up again on each call, so a caller that must stay
 * with one account, as AfterDeliveryLearning does for its files, has to keep the first answer. The
 * scheduler and the settings are held by reference and must outlive this object.
 */
#include "learning/DesktopLearningEnvironment.h"

#include "learning/AfterDeliveryLearning.h"
#include "learning/RewardStats.h"
#include "platform/Accessibility.h"
#include "platform/ApplicationDisplayName.h"
#include "platform/Clock.h"
#include "textproc/CurrentAccount.h"

#include <QThreadPool>

DesktopLearningEnvironment::DesktopLearningEnvironment(
    std::shared_ptr<Accessibility> fields, Scheduler& scheduler, UserDefaults& defaults)
    : m_fields(std::move(fields))
    , m_scheduler(scheduler)
    , m_defaults(defaults)
{
}

void DesktopLearningEnvironment::observe(const QString& inserted, RewardSignal::Completion completion)
{
    // The reader captures its own shared pointer to the accessibility object, so the delayed read
    // still works if this environment is destroyed during the wait.
    RewardSignal::observe(inserted, AfterDeliveryLearning::kObservationDelay, std::move(completion), m_scheduler,
        [fields = m_fields] { return readFocusedFieldText(*fields); });
}

void DesktopLearningEnvironment::runLearning(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

QString DesktopLearningEnvironment::learnedCorrectionsFile() const
{
    return CurrentAccount::learnedCorrectionsFile(m_defaults);
}

QString DesktopLearningEnvironment::rewardLogFile() const
{
    return RewardStats::defaultFile(m_defaults);
}

std::optional<QString> DesktopLearningEnvironment::appName(const std::optional<QString>& target) const
{
    // No target means no name, which is kept apart from an application without a display name.
    if (!target)
        return std::nullopt;
    // Its display name when the desktop knows one, else its identity.
    return ApplicationDisplayName::forApplicationId(*target).value_or(*target);
}

std::shared_ptr<const LearnedCorrections::LearnContext> DesktopLearningEnvironment::learnContext() const
{
    return CurrentAccount::learnContext(m_defaults);
}

QDateTime DesktopLearningEnvironment::now() const
{
    return QDateTime::currentDateTimeUtc();
}

void DesktopLearningEnvironment::logScore(const QString& file)
{
    RewardStats::logScore(file);
}
