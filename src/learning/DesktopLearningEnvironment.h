#pragma once

#include "learning/LearningEnvironment.h"

#include <memory>

class Accessibility;
class Scheduler;
class UserDefaults;

// The program's: the field reader over the desktop's accessibility it is given, the scheduler the reward's wait
// runs on, the thread pool, the current account's files in the given settings store, the desktop's application
// names and the system clock.
class DesktopLearningEnvironment final : public LearningEnvironment {
public:
    DesktopLearningEnvironment(std::shared_ptr<Accessibility> fields, Scheduler& scheduler, UserDefaults& defaults);
    void observe(const QString& inserted, RewardSignal::Completion completion) override;
    void runLearning(std::function<void()> work) override;
    [[nodiscard]] QString learnedCorrectionsFile() const override;
    [[nodiscard]] QString rewardLogFile() const override;
    [[nodiscard]] std::optional<QString> appName(const std::optional<QString>& target) const override;
    [[nodiscard]] std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const override;
    [[nodiscard]] QDateTime now() const override;
    void logScore(const QString& file) override;
    // Where it reads the focused field, for the production-wiring check.
    [[nodiscard]] const std::shared_ptr<Accessibility>& fields() const { return m_fields; }

private:
    std::shared_ptr<Accessibility> m_fields;
    Scheduler& m_scheduler;
    UserDefaults& m_defaults;
};
