/*
 * Builds the table of callbacks through which the sound self-test presses the shortcut, flips the
 * global dictation switch, reads and writes settings, and looks at what the sound player recorded.
 * The delegate has to be connected before the run, because the run copies the pointer as it
 * stands; without a delegate the switch callback does nothing.
 */
#include "app/wiring/SoundSelfTests.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/CaptureControl.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "devmodes/SoundSelfTest.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/SoundCuePlayer.h"

SoundSelfTests::SoundSelfTests(std::shared_ptr<CaptureControl> capture)
    : m_capture(std::move(capture))
{
}

void SoundSelfTests::connectDelegate(AppDelegate& delegate)
{
    m_delegate = &delegate;
}

void SoundSelfTests::runSoundSelfTest()
{
    // The callbacks capture these two copies instead of this object, so they stay usable if it
    // goes first. The capture is kept alive by them, the delegate is only watched.
    const std::shared_ptr<CaptureControl> capture = m_capture;
    const QPointer<AppDelegate> delegate = m_delegate;
    SoundSelfTest::Host host;
    host.barePress = [capture] { capture->sendBarePress(); };
    host.bareRelease = [capture] { capture->sendBareRelease(); };
    // A repress is a release followed at once by a press, in that order.
    host.bareRepress = [capture] {
        capture->sendBareRelease();
        capture->sendBarePress();
    };
    host.otherKey = [capture] { capture->sendOtherKey(); };
    host.hotkeyPressed = [capture] { capture->hotkeyPressed(); };
    host.hotkeyReleased = [capture] { capture->hotkeyReleased(); };
    host.forgetPauseNotice = [capture] { capture->forgetPauseNotice(); };
    host.setGlobalDictationEnabled = [delegate](bool on) {
        if (delegate)
            delegate->setGlobalDictationEnabled(on);
    };
    host.defaultsBool = [](const QString& key, bool fallback) { return defaultsBool(key, fallback); };
    host.setDefaultsBool = [](const BoolSetting& setting, bool value) { writeSetting(setting, value); };
    host.playedMoments = [] { return SoundCuePlayer::shared().playedSoundMoments(); };
    host.clearPlayedMoments = [] { SoundCuePlayer::shared().clearPlayedSoundMoments(); };
    host.log = [](const QString& line) { qv::log(line); };
    host.scheduler = &Scheduler::main();
    SoundSelfTest::run(qEnvironmentVariable("QUENVALE_SOUND_SELFTEST"), host);
}
