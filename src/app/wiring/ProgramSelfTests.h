#pragma once

#include "app/shell/SelfTests.h"
#include "devmodes/SoundSelfTest.h"

#include <memory>

class UserDefaults;

// The hotkey and sound self-tests driving the program's own shortcut handlers; the sound one also turns the
// program's global dictation switch and reads the sound player.
class ProgramSelfTests final : public SelfTests {
public:
    // keys: the handlers both runs feed; log: where their lines go; injector: the program's, which the sound run
    // holds back while it runs; program: the switch, defaults and player the sound run drives; defaults: where the
    // hotkey run reads which shortcut the program holds; scheduler: what both runs time their steps on.
    ProgramSelfTests(std::shared_ptr<SelfTestKeys> keys, std::shared_ptr<SelfTestLog> log,
        std::shared_ptr<Injector> injector, std::shared_ptr<SoundSelfTestProgram> program, UserDefaults& defaults,
        Scheduler* scheduler);

    void runSoundSelfTest() override;
    void runHotkeySelfTest() override;

    // The roles the runs are given, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const { return m_host.slotInventory(); }
    [[nodiscard]] const SoundSelfTest::Host& host() const { return m_host; }

private:
    SoundSelfTest::Host m_host;
    UserDefaults& m_defaults;
};
