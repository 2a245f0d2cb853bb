/*
 * Follows a delivered dictation until its outcome is logged and, where allowed, learnt from. With
 * mayLearn set, watchAfterDelivery starts the key watch and records the text for re-dictation
 * matching; with or without it, the field observation is requested. That observation's completion
 * goes through handleEditVerdict, which settles the signal, appends it to the reward log and may
 * learn from the edit. Both the re-dictation and the edit path end in learn, which queues the work
 * through the environment. The completions hold the shared parts, not this object.
 */
#include "learning/AfterDeliveryLearning.h"

#include "core/SlotInventory.h"
#include "learning/EditActivityMonitor.h"
#include "learning/DesktopLearningEnvironment.h"
#include "learning/LearningDesktop.h"
#include "learning/RewardStats.h"
#include "platform/Text.h"

AfterDeliveryLearning::AfterDeliveryLearning(Parts parts)
    : m_parts(std::make_shared<Parts>(std::move(parts)))
{
}

std::shared_ptr<AfterDeliveryLearning> AfterDeliveryLearning::production(std::shared_ptr<EditActivityMonitor> monitor,
    std::shared_ptr<Redictation> redictation, const LearningDesktop& desktop)
{
    Parts parts { std::move(monitor), std::move(redictation),
        std::make_shared<DesktopLearningEnvironment>(desktop.fields, desktop.scheduler, desktop.defaults) };
    SlotAudit::check(SlotInventory("AfterDeliveryLearning::Parts")
                         .slot("monitor", parts.monitor)
                         .slot("redictation", parts.redictation)
                         .role("environment", parts.environment));
    return std::make_shared<AfterDeliveryLearning>(std::move(parts));
}

void AfterDeliveryLearning::watchAfterDelivery(const QString& finalText, const std::optional<QString>& target,
    const QString& dictationId, bool mayLearn, std::function<void(const RewardSignal&)> ended)
{
    // Both files are the account's that received the dictation: a sign-in during the 20 s watch must not
    // send its signal into the next account's log.
    Delivery d { mayLearn, m_parts->environment->learnedCorrectionsFile(), m_parts->environment->rewardLogFile(),
        dictationId, finalText, m_parts->environment->appName(target) };
    if (mayLearn) {
        const QString file = d.file;
        // Starting a watch first ends the one still running for an earlier dictation and calls its
        // callback at once. So the earlier verdict reaches noteDiscarded before record below adds
        // the new dictation; swapping the two calls would change that order.
        m_parts->monitor->startEditWatch(dictationId, Text::graphemeCount(finalText), target,
            [parts = m_parts, dictationId, file](const EditActivity::Verdict& verdict) {
                scheduleRedictationLearning(parts, parts->redictation->noteDiscarded(dictationId, verdict), file);
            });
        scheduleRedictationLearning(m_parts,
            m_parts->redictation->record({ dictationId, finalText, target, m_parts->environment->now() }), file);
    }
    m_parts->environment->observe(finalText,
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
        // Taken even when the field gave a known signal, so the entry does not stay in the
        // monitor's store. The key watch lasts at most 15 s and the observation waits 20 s, so the
        // verdict is normally there by now. It replaces the signal only when the field reading was
        // unknown and fromVerdict can build one.
        const auto verdict = parts->monitor->takeVerdict(d.id);
        if (observed.kind == QLatin1String("unknown") && verdict) {
            if (auto fromKeys = RewardSignal::fromVerdict(*verdict, d.finalText)) {
                signal = *fromKeys;
                why = QStringLiteral("keys");
            }
        }
    }
    RewardStats::append(d.rewardLogFile, d.appName, signal, why, d.id, parts->environment->now());
    parts->environment->logScore(d.rewardLogFile);
    // Testing signal.kept first is what makes the dereference below valid. The signal tested is
    // the settled one, so it may come from the keys.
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
    // The time and the context are fetched here, on the caller's thread, and captured by value.
    // The queued work then touches neither the environment nor the account settings, and a later
    // account change does not alter what it learns with.
    const QDateTime now = parts->environment->now();
    const auto context = parts->environment->learnContext();
    parts->environment->runLearning([oldText, newText, file, source, now, context] {
        (void)LearnedCorrections::learn(oldText, newText, file, source, now, *context);
    });
}
