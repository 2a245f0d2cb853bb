#pragma once

#include <QString>

#include <functional>

class CaptureControl;
class Scheduler;

// A scripted run of the dictation keys inside the normal program: it feeds the bare Option and
// shortcut handlers at fixed moments after launch and logs each step (switch QUENVALE_HOTKEY_SELFTEST=1).
class HotkeySelfTest final {
public:
    using Log = std::function<void(const QString&)>;

    struct Step {
        int delayMs;
        QString label;
    };
    // The script: delays from the start and labels.
    [[nodiscard]] static const std::vector<Step>& script();

    // Schedules every step when switchValue is exactly "1"; returns whether it did.
    static bool run(const QString& switchValue, bool holdOptionToDictate, CaptureControl& capture, Scheduler& scheduler,
        const Log& log);
};
