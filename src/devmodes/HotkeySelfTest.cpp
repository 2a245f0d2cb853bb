#include "devmodes/HotkeySelfTest.h"

#include "platform/Clock.h"

#include <chrono>
#include <vector>

const std::vector<HotkeySelfTest::Step>& HotkeySelfTest::script()
{
    static const std::vector<Step> steps = {
        { 1000, QStringLiteral("A: bare-option down") },
        { 2000, QStringLiteral("A: bare-option up") },
        { 4000, QStringLiteral("B: ⌥ down") },
        { 4050, QStringLiteral("B: hotkey down (⌥Space)") },
        { 4100, QStringLiteral("B: hotkey up (tap)") },
        { 4150, QStringLiteral("B: ⌥ up") },
        { 7000, QStringLiteral("B: secondo ⌥Space tap down") },
        { 7050, QStringLiteral("B: secondo tap up") },
        { 9000, QStringLiteral("C: bare-option down") },
        { 9050, QStringLiteral("C: altro tasto (e)") },
        { 9100, QStringLiteral("C: bare-option up") },
        { 10500, QStringLiteral("FINE") },
    };
    return steps;
}

bool HotkeySelfTest::run(
    const QString& switchValue, bool holdOptionToDictate, const Keys& keys, Scheduler& scheduler, const Log& log)
{
    if (switchValue != QStringLiteral("1"))
        return false;
    log(QStringLiteral("SELFTEST: avvio (bareOption=%1)")
            .arg(holdOptionToDictate ? QStringLiteral("true") : QStringLiteral("false")));

    // The bare-Option press itself honours holdOptionToDictate; the other steps act unconditionally.
    const std::vector<std::function<void()>> actions = {
        keys.sendBarePress,
        keys.sendBareRelease,
        keys.sendBarePress,
        keys.hotkeyPressed,
        keys.hotkeyReleased,
        keys.sendBareRelease,
        [keys] {
            keys.bareOptionPressed();
            keys.hotkeyPressed();
        },
        keys.sendHotkeyUpThenBareRelease,
        keys.sendBarePress,
        keys.sendOtherKey,
        keys.sendBareRelease,
        [] {},
    };
    const auto& steps = script();
    for (size_t i = 0; i < steps.size(); ++i) {
        const QString label = steps[i].label;
        const auto action = actions[i];
        scheduler.schedule(std::chrono::milliseconds(steps[i].delayMs), [log, label, action] {
            log(QStringLiteral("SELFTEST ") + label);
            action();
        });
    }
    return true;
}
