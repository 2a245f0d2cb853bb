#pragma once

#include "core/SlotInventory.h"
#include "platform/Clock.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HomeChoice;
class HomeControl;
class ListeningLevel;

// The delegate's hooks through which the onboarding speaks on the dictation home: the greeting, the
// step titles, the key-updated flash and the microphone test's listening look. While the greeting
// shows, one title or reset waits for it (a newer one replaces it). Every hook but the greeting does
// nothing until the onboarding has chosen the home. Main thread only.
class OnboardingHomeHooks final {
public:
    // recorderLevel: what the home's wave follows outside the microphone test; homeChoice: whether the
    // onboarding speaks in the notch's wings or on the bar. An empty role gets its Null (logged).
    OnboardingHomeHooks(std::shared_ptr<HomeControl> home, std::shared_ptr<ListeningLevel> recorderLevel,
        std::shared_ptr<HomeChoice> homeChoice, Scheduler& scheduler = Scheduler::main());
    ~OnboardingHomeHooks();
    OnboardingHomeHooks(const OnboardingHomeHooks&) = delete;
    OnboardingHomeHooks& operator=(const OnboardingHomeHooks&) = delete;

    void showOnboardingGreeting(const QString& firstName, std::function<void()> completion);
    void showOnboardingHomeText(const QString& text, bool done);
    void resetOnboardingHome();
    void resetOnboardingHomeForMicTest();
    void showOnboardingKeyUpdated();
    void setOnboardingHomeListening(bool listening, bool writing, std::function<float()> level);

    // The flag of the picked language; it replaces the globe in step titles.
    std::optional<QString> onboardingFlag;
    [[nodiscard]] bool greetingShowing() const { return m_greeting; }
    [[nodiscard]] bool hasPendingHome() const { return bool(m_pendingHome); }

    // The text a done title shows in the notch's wings: trailing "!" dropped, blanks trimmed, " ✓" added.
    [[nodiscard]] static QString notchDoneText(const QString& text);
    // The ink of a title in the wings: near-white, green when the onboarding is done.
    [[nodiscard]] static QColor notchTitleColour(bool done);
    // The globe of a title replaced by the flag, when there is one.
    [[nodiscard]] static QString withFlag(const QString& text, const std::optional<QString>& flag);

    // The roles it holds, a Null one counted as empty, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;
    // Whether the onboarding speaks in the wings (for the wiring's check).
    [[nodiscard]] const std::shared_ptr<HomeChoice>& homeChoice() const { return m_homeChoice; }

private:
    [[nodiscard]] bool activated() const;
    void finishGreeting(std::function<void()> completion);

    std::shared_ptr<HomeControl> m_home;
    // The home's wave back on the recorder's level.
    void followRecorder();

    std::shared_ptr<ListeningLevel> m_recorderLevel;
    std::shared_ptr<HomeChoice> m_homeChoice;
    Scheduler& m_scheduler;
    bool m_greeting = false;
    std::function<void()> m_pendingHome;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
