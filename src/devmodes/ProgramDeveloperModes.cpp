/*
 * Answers whether a developer mode drives the shortcut, asking the sound self-test.
 */
#include "devmodes/ProgramDeveloperModes.h"

#include "devmodes/SoundSelfTest.h"

bool ProgramDeveloperModes::drivesShortcut() const
{
    return SoundSelfTest::isRunning();
}
