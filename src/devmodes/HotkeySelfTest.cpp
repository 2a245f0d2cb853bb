/*
 * Replays a fixed script of key events through the dictation key handlers, logging each step just
 * before performing it. The timetable and the actions are two parallel lists joined by index, and
 * the run queues them all on the scheduler at once and returns without waiting.
 */
#include "devmodes/HotkeySelfTest.h"

#include "platform/Clock.h"

#include <chrono>
#include <vector>

const std::vector<HotkeySelfTest::Step>& HotkeySelfTest::script()
{
    // Delays count from the start, not from the previous step: the tap in B lasts 4100 - 4050 = 50
    // ms, while the hold in A lasts 2000 - 1000 = 1000 ms.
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

bool HotkeySelfTest::run(const QString& switchValue, bool holdOptionToDictate, std::shared_ptr<SelfTestKeys> keys,
    Scheduler& scheduler, std::shared_ptr<SelfTestLog> log)
{
    if (switchValue != QStringLiteral("1"))
        return false;
    log->line(QStringLiteral("SELFTEST: avvio (bareOption=%1)")
                  .arg(holdOptionToDictate ? QStringLiteral("true") : QStringLiteral("false")));

    // The bare-Option press itself honours holdOptionToDictate; the other steps act unconditionally.
    using Action = void (*)(SelfTestKeys&);
    // One entry per script step, in the same order; a step added to or removed from the script
    // needs the same change here, or labels and actions drift apart.
    static const std::vector<Action> actions = {
        [](SelfTestKeys& k) { k.sendBarePress(); },
        [](SelfTestKeys& k) { k.sendBareRelease(); },
        [](SelfTestKeys& k) { k.sendBarePress(); },
        [](SelfTestKeys& k) { k.hotkeyPressed(); },
        [](SelfTestKeys& k) { k.hotkeyReleased(); },
        [](SelfTestKeys& k) { k.sendBareRelease(); },
        [](SelfTestKeys& k) {
            // This step stands for both keys of the chord, so Option goes down before the shortcut
            // fires.
            k.bareOptionPressed();
            k.hotkeyPressed();
        },
        [](SelfTestKeys& k) { k.sendHotkeyUpThenBareRelease(); },
        [](SelfTestKeys& k) { k.sendBarePress(); },
        [](SelfTestKeys& k) { k.sendOtherKey(); },
        [](SelfTestKeys& k) { k.sendBareRelease(); },
        [](SelfTestKeys&) {},
    };
    const auto& steps = script();
    for (size_t i = 0; i < steps.size(); ++i) {
        const QString label = steps[i].label;
        const Action action = actions[i];
        // The closure holds its own shared references to the keys and the log, which keeps both
        // alive until the last step has run, long after this call returns.
        scheduler.schedule(std::chrono::milliseconds(steps[i].delayMs), [keys, log, label, action] {
            log->line(QStringLiteral("SELFTEST ") + label);
            action(*keys);
        });
    }
    return true;
}
