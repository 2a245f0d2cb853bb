#pragma once

#include "devmodes/SelfTestKeys.h"
#include "devmodes/SelfTestLog.h"

#include <QString>

#include <memory>
#include <vector>

class Scheduler;

// A scripted run of the dictation keys inside the normal program: it feeds the bare Option and
// shortcut handlers at fixed moments after launch and logs each step (switch QUENVALE_HOTKEY_SELFTEST=1).
class HotkeySelfTest final {
public:
    struct Step {
        int delayMs;
        QString label;
    };
    // The script: delays from the start and labels.
    [[nodiscard]] static const std::vector<Step>& script();

    // Schedules every step when switchValue is exactly "1"; returns whether it did.
    static bool run(const QString& switchValue, bool holdOptionToDictate, std::shared_ptr<SelfTestKeys> keys,
        Scheduler& scheduler, std::shared_ptr<SelfTestLog> log);
};
