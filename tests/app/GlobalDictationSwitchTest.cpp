#include "app/shell/GlobalDictationSwitch.h"

#include "FakeDelegateServices.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The switch stores itself, and reads whether it sounds, in the store it was handed: the process's store is not
// touched, and a switch over another store (a developer mode's, a test's) does not turn the program's dictation.
TEST(GlobalDictationSwitch, StoresTheSwitchInTheStoreItWasHanded)
{
    const struct {
        const char* name;
        bool storedBefore;
        bool soundOn;
        bool turnTo;
        bool changed;
        QStringList calls;
    } rows[] = {
        { "off from on, with its cue", true, true, false, true,
            { QStringLiteral("stopForGlobalSwitchOff"), QStringLiteral("play morse toggle-globale") } },
        { "off from on, silent", true, false, false, true, { QStringLiteral("stopForGlobalSwitchOff") } },
        { "on from off, with its cue", false, true, true, true, { QStringLiteral("play tink toggle-globale") } },
        { "already off", false, true, false, false, {} },
    };
    UserDefaults& process = UserDefaults::standard();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        UserDefaults own(QDir(folder.path()).filePath(QStringLiteral("defaults.json")));
        writeSetting(own, SettingsKeys::dictationEnabled, row.storedBefore);
        writeSetting(own, SettingsKeys::toggleSoundEnabled, row.soundOn);
        // The process's store says the opposite of both: a switch reading it would answer otherwise.
        writeSetting(process, SettingsKeys::dictationEnabled, !row.turnTo);
        writeSetting(process, SettingsKeys::toggleSoundEnabled, !row.soundOn);
        const auto fake = std::make_shared<FakeDelegateServices>();
        fake->usableModel = false;
        const GlobalDictationSwitch dictationSwitch(fake, fake, fake, fake->pipelineQueue, own);
        EXPECT_EQ(dictationSwitch.set(row.turnTo), row.changed);
        EXPECT_EQ(readSetting(own, SettingsKeys::dictationEnabled), row.turnTo);
        EXPECT_EQ(fake->calls(), row.calls);
        EXPECT_EQ(readSetting(process, SettingsKeys::dictationEnabled), !row.turnTo)
            << "the switch turned the process's store";
    }
    removeSetting(process, SettingsKeys::dictationEnabled);
    removeSetting(process, SettingsKeys::toggleSoundEnabled);
}

} // namespace
