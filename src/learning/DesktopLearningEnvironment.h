#pragma once

#include "learning/LearningEnvironment.h"

// The program's: the real field reader, the thread pool, the current account's files, the desktop's
// application names and the system clock.
class DesktopLearningEnvironment final : public LearningEnvironment {
public:
    void observe(const QString& inserted, RewardSignal::Completion completion) override;
    void runLearning(std::function<void()> work) override;
    [[nodiscard]] QString learnedCorrectionsFile() const override;
    [[nodiscard]] QString rewardLogFile() const override;
    [[nodiscard]] std::optional<QString> appName(const std::optional<QString>& target) const override;
    [[nodiscard]] std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const override;
    [[nodiscard]] QDateTime now() const override;
    void logScore(const QString& file) override;
};
