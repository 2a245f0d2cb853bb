#pragma once

#include "learning/RewardSignal.h"
#include "textproc/LearnedCorrections.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// What the learning after a delivery reads and runs outside itself: the reward observation of the field, a
// background queue, the current account's files, application names, the clock and the score log.
class LearningEnvironment {
public:
    virtual ~LearningEnvironment() = default;

    // Reads the field after the observation delay and completes once, on the main thread.
    virtual void observe(const QString& inserted, RewardSignal::Completion completion) = 0;
    virtual void runLearning(std::function<void()> work) = 0;
    // The current account's, read at delivery.
    [[nodiscard]] virtual QString learnedCorrectionsFile() const = 0;
    [[nodiscard]] virtual QString rewardLogFile() const = 0;
    [[nodiscard]] virtual std::optional<QString> appName(const std::optional<QString>& target) const = 0;
    [[nodiscard]] virtual std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const = 0;
    [[nodiscard]] virtual QDateTime now() const = 0;
    virtual void logScore(const QString& file) = 0;
};
