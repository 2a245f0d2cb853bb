#include "learning/AfterDeliveryLearning.h"

#include "core/SlotInventory.h"
#include "learning/EditActivityMonitor.h"
#include "learning/RewardStats.h"
#include "platform/ApplicationDisplayName.h"
#include "platform/Text.h"
#include "textproc/CurrentAccount.h"

#include <QThreadPool>

AfterDeliveryLearning::AfterDeliveryLearning(Parts parts)
    : m_parts(std::make_shared<Parts>(std::move(parts)))
{
}

namespace {
SlotInventory inventoryOf(const AfterDeliveryLearning::Parts& p)
{
    // A structured binding of every member: a member added to the parts must be named here.
    const auto& [monitor, redictation, observe, runLearning, learnedCorrectionsFile, rewardLogFile, appName,
        learnContext, now, logScore]
        = p;
    return SlotInventory("AfterDeliveryLearning::Parts")
        .slot("monitor", monitor)
        .slot("redictation", redictation)
        .slot("observe", observe)
        .slot("runLearning", runLearning)
        .slot("learnedCorrectionsFile", learnedCorrectionsFile)
        .slot("rewardLogFile", rewardLogFile)
        .slot("appName", appName)
        .slot("learnContext", learnContext)
        .slot("now", now)
        .slot("logScore", logScore);
}
} // namespace

std::shared_ptr<AfterDeliveryLearning> AfterDeliveryLearning::production(
    std::shared_ptr<EditActivityMonitor> monitor, std::shared_ptr<Redictation> redictation)
{
    Parts parts {
        std::move(monitor),
        std::move(redictation),
        [](const QString& inserted, RewardSignal::Completion completion) {
            RewardSignal::observe(inserted, kObservationDelay, std::move(completion));
        },
        [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); },
        [] { return CurrentAccount::learnedCorrectionsFile(); },
        [] { return RewardStats::defaultFile(); },
        [](const std::optional<QString>& target) -> std::optional<QString> {
            if (!target)
                return std::nullopt;
            // Its display name when the desktop knows one, else its identity.
            return ApplicationDisplayName::forApplicationId(*target).value_or(*target);
        },
        [] { return CurrentAccount::learnContext(); },
        [] { return QDateTime::currentDateTimeUtc(); },
        [](const QString& file) { RewardStats::logScore(file); },
    };
    SlotAudit::check(inventoryOf(parts));
    return std::make_shared<AfterDeliveryLearning>(std::move(parts));
}

void AfterDeliveryLearning::watchAfterDelivery(const QString& finalText, const std::optional<QString>& target,
    const QString& dictationId, bool mayLearn, std::function<void(const RewardSignal&)> ended)
{
    // Both files are the account's that received the dictation: a sign-in during the 20 s watch must not
    // send its signal into the next account's log.
    Delivery d { mayLearn, m_parts->learnedCorrectionsFile(), m_parts->rewardLogFile(), dictationId, finalText,
        m_parts->appName(target) };
    if (mayLearn) {
        const QString file = d.file;
        m_parts->monitor->startEditWatch(dictationId, Text::graphemeCount(finalText), target,
            [parts = m_parts, dictationId, file](const EditActivity::Verdict& verdict) {
                scheduleRedictationLearning(parts, parts->redictation->noteDiscarded(dictationId, verdict), file);
            });
        scheduleRedictationLearning(
            m_parts, m_parts->redictation->record({ dictationId, finalText, target, m_parts->now() }), file);
    }
    m_parts->observe(finalText,
        [parts = m_parts, d, ended = std::move(ended)](
            const RewardSignal& signal, const std::optional<QString>& reason) {
            const RewardSignal seen = handleEditVerdict(parts, signal, reason, d);
            if (ended)
                ended(seen);
        });
}

RewardSignal AfterDeliveryLearning::handleEditVerdict(
    const SharedParts& parts, const RewardSignal& observed, const std::optional<QString>& reason, const Delivery& d)
{
    RewardSignal signal = observed;
    std::optional<QString> why = reason;
    if (d.mayLearn) {
        const auto verdict = parts->monitor->takeVerdict(d.id);
        if (observed.kind == QLatin1String("unknown") && verdict) {
            if (auto fromKeys = RewardSignal::fromVerdict(*verdict, d.finalText)) {
                signal = *fromKeys;
                why = QStringLiteral("keys");
            }
        }
    }
    RewardStats::append(d.rewardLogFile, d.appName, signal, why, d.id, parts->now());
    parts->logScore(d.rewardLogFile);
    if (d.mayLearn && signal.kept && (signal.kind == QLatin1String("minor") || signal.kind == QLatin1String("major")))
        learn(parts, signal.inserted, *signal.kept, d.file, LearnedCorrections::Source::edit);
    return signal;
}

void AfterDeliveryLearning::scheduleRedictationLearning(
    const SharedParts& parts, const std::optional<Redictation::Pair>& pair, const QString& file)
{
    if (pair)
        learn(parts, pair->first, pair->second, file, LearnedCorrections::Source::redictation);
}

void AfterDeliveryLearning::learn(const SharedParts& parts, const QString& oldText, const QString& newText,
    const QString& file, LearnedCorrections::Source source)
{
    const QDateTime now = parts->now();
    const LearnedCorrections::LearnContext context = parts->learnContext();
    parts->runLearning([oldText, newText, file, source, now, context] {
        (void)LearnedCorrections::learn(oldText, newText, file, source, now, context);
    });
}
