/*
 * Gathers what the self-tests need into one host at construction, then starts either run on
 * request with the value of its environment variable.
 */
#include "app/wiring/ProgramSelfTests.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "devmodes/HotkeySelfTest.h"
#include "platform/Clock.h"

ProgramSelfTests::ProgramSelfTests(std::shared_ptr<SelfTestKeys> keys, std::shared_ptr<SelfTestLog> log,
    std::shared_ptr<Injector> injector, std::shared_ptr<SoundSelfTestProgram> program, UserDefaults& defaults,
    Scheduler* scheduler)
    : m_defaults(defaults)
{
    m_host.keys = std::move(keys);
    m_host.log = std::move(log);
    m_host.injector = std::move(injector);
    m_host.program = std::move(program);
    // Not owned. The hotkey run dereferences it, so it must be set and outlive the runs.
    m_host.scheduler = scheduler;
}

void ProgramSelfTests::runSoundSelfTest()
{
    SoundSelfTest::run(qEnvironmentVariable("QUENVALE_SOUND_SELFTEST"), m_host);
}

void ProgramSelfTests::runHotkeySelfTest()
{
    // The shortcut setting is read as the run starts, not at construction.
    HotkeySelfTest::run(qEnvironmentVariable("QUENVALE_HOTKEY_SELFTEST"),
        readSetting(m_defaults, SettingsKeys::holdOptionToDictate), m_host.keys, *m_host.scheduler, m_host.log);
}
