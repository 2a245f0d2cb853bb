#pragma once

#include <QString>

#include <functional>
#include <vector>

class Scheduler;

// A scripted run of the dictation keys inside the normal program: it feeds the bare Option and
// shortcut handlers at fixed moments after launch and logs each step (switch QUENVALE_HOTKEY_SELFTEST=1).
class HotkeySelfTest final {
public:
    using Log = std::function<void(const QString&)>;

    // The program's dictation keys the script feeds; the shell fills them from its capture control.
    struct Keys {
        std::function<void()> sendBarePress; // honours holdOptionToDictate
        std::function<void()> sendBareRelease;
        std::function<void()> bareOptionPressed; // unconditional
        std::function<void()> hotkeyPressed;
        std::function<void()> hotkeyReleased;
        std::function<void()> sendHotkeyUpThenBareRelease;
        std::function<void()> sendOtherKey;
    };

    struct Step {
        int delayMs;
        QString label;
    };
    // The script: delays from the start and labels.
    [[nodiscard]] static const std::vector<Step>& script();

    // Schedules every step when switchValue is exactly "1"; returns whether it did.
    static bool run(
        const QString& switchValue, bool holdOptionToDictate, const Keys& keys, Scheduler& scheduler, const Log& log);
};
