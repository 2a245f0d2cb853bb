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
    // keys: the handlers both runs feed; log: where their lines go; injector: the program's, which the sound run
    // holds back while it runs.
    ProgramSelfTests(
        std::shared_ptr<SelfTestKeys> keys, std::shared_ptr<SelfTestLog> log, std::shared_ptr<Injector> injector);

    void connectDelegate(AppDelegate& delegate) override;
    void runSoundSelfTest() override;
    void runHotkeySelfTest() override;

    // The roles the runs are given, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const { return m_host.slotInventory(); }
    [[nodiscard]] const SoundSelfTest::Host& host() const { return m_host; }

private:
    SoundSelfTest::Host m_host;
};
