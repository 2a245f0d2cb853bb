#pragma once

#include "app/shell/SelfTests.h"
#include "devmodes/SoundSelfTest.h"

#include <memory>

class AppDelegate;

// The hotkey and sound self-tests driving the program's own shortcut handlers; the sound one also switches the
// delegate's global dictation and reads the sound player. The delegate's part (that program, and the delegate's
// scheduler both runs time their steps on) is built when it connects.
class ProgramSelfTests final : public SelfTests {
public:
    // keys: the handlers both runs feed; log: where their lines go.
    ProgramSelfTests(std::shared_ptr<SelfTestKeys> keys, std::shared_ptr<SelfTestLog> log);

    void connectDelegate(AppDelegate& delegate) override;
    void runSoundSelfTest() override;
    void runHotkeySelfTest() override;

    // The roles the runs are given, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const { return m_host.slotInventory(); }

private:
    SoundSelfTest::Host m_host;
};
