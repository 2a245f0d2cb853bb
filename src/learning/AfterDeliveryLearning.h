#pragma once

#include "learning/EditActivity.h"
#include "learning/LearningEnvironment.h"
#include "learning/Redictation.h"
#include "learning/RewardSignal.h"
#include "textproc/LearnedCorrections.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class EditActivityMonitor;
struct LearningDesktop;

// What follows a typed dictation: the edit watch on the next keys, the re-dictation memory, and the reward
// observation of the field 20 s later; from them the reward log grows and corrections are learnt.
// watchAfterDelivery and the completions run on the main thread; learning runs on a background queue.
class AfterDeliveryLearning final {
public:
    struct Parts {
        std::shared_ptr<EditActivityMonitor> monitor;
        std::shared_ptr<Redictation> redictation;
        std::shared_ptr<LearningEnvironment> environment;
    };
    explicit AfterDeliveryLearning(Parts parts);

    // Over the given edit watch and re-dictation memory: the field reader over the desktop's accessibility and the
    // log of the current account.
    static std::shared_ptr<AfterDeliveryLearning> production(std::shared_ptr<EditActivityMonitor> monitor,
        std::shared_ptr<Redictation> redictation, const LearningDesktop& desktop);

    // ended, when given, receives the signal the observation settled on, once it has been logged.
    void watchAfterDelivery(const QString& finalText, const std::optional<QString>& target, const QString& dictationId,
        bool mayLearn, std::function<void(const RewardSignal&)> ended = {});

    static constexpr std::chrono::milliseconds kObservationDelay { 20000 };
    // What it learns with, for the production-wiring check.
    [[nodiscard]] const Parts& parts() const { return *m_parts; }

private:
    struct Delivery {
        bool mayLearn = false;
        QString file;
        QString rewardLogFile;
        QString id;
        QString finalText;
        std::optional<QString> appName;
    };
    using SharedParts = std::shared_ptr<Parts>;
    static RewardSignal handleEditVerdict(const SharedParts& parts, const RewardSignal& observed,
        const std::optional<QString>& reason, const Delivery& d);
    static void scheduleRedictationLearning(
        const SharedParts& parts, const std::optional<Redictation::Pair>& pair, const QString& file);
    static void learn(const SharedParts& parts, const QString& oldText, const QString& newText, const QString& file,
        LearnedCorrections::Source source);

    SharedParts m_parts; // shared with the completions, which may outlive this object
};
