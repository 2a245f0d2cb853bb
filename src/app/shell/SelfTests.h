#pragma once

#include <memory>

// The developer scenarios that run inside the normal program.
// Its owner's subsystem provides the real implementation; makeNull() runs nothing and says so in the log.
class SelfTests {
public:
    virtual ~SelfTests() = default;
    // Does nothing unless its own switch (QUENVALE_SOUND_SELFTEST) is on.
    virtual void runSoundSelfTest() = 0;
    // Does nothing unless its own switch (QUENVALE_HOTKEY_SELFTEST) is on.
    virtual void runHotkeySelfTest() = 0;

    [[nodiscard]] static std::shared_ptr<SelfTests> makeNull();
};
