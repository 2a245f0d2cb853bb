/*
 * Plays sound cues through a fake output and compares three traces of each call: the files the
 * output says were played, the player's list of moments and the lines in the log. Each test starts
 * with both switches absent from the shared defaults store, writes the ones it needs, then plays
 * cues under a label. The log outlives a single test, so assertions either search for a label used
 * by one call or compare a count taken before with one taken after. Some tests redirect the
 * resource folder through an environment variable, which teardown clears.
 */
#include "core/SettingsKeys.h"
#include "uikit/SoundCuePlayer.h"

#include "platform/UserDefaults.h"
#include "support/FakeSoundOutput.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so the output and the player start without
// history. The defaults store and the environment belong to the whole process and have to be
// cleaned by hand.
class SoundCues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keys are removed rather than set to true, because a missing key is a case of its
        // own: the cue then falls back on the default of its switch.
        removeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled);
        removeSetting(UserDefaults::standard(), SettingsKeys::agentSounds);
    }
    void TearDown() override
    {
        removeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled);
        removeSetting(UserDefaults::standard(), SettingsKeys::agentSounds);
        // Left set, this would send later tests to a resource folder with missing or broken sound
        // files.
        qunsetenv("QUENVALE_RESOURCES");
    }
    // A label no other test uses, so log lines can be counted without interference.
    static QString moment(const char* what)
    {
        // The counter is shared by all tests in the process, so the same text gives a new label
        // each time: two calls with "notifica-in-app" may end in -7 and -8.
        static int n = 0;
        return QStringLiteral("%1-%2").arg(QString::fromLatin1(what)).arg(++n);
    }

    // Must stay declared before the player: members are initialised in declaration order, and the
    // player's initialiser copies this pointer. Sharing it lets a test go on reading what was
    // played.
    std::shared_ptr<FakeSoundOutput> output = std::make_shared<FakeSoundOutput>();
    SoundCuePlayer player { output, &UserDefaults::standard() };
};

TEST_F(SoundCues, EachCueHasItsSwitchLogNameAndFile)
{
    struct Row {
        SoundCue cue;
        const char* key;
        const char* logName;
        const char* file;
    };
    // The three agent cues answer to their own switch, all others, the silent one included, to the
    // general one. The silent cue has a log name but an empty file name.
    const QList<Row> rows = {
        { SoundCue::tink, "soundsEnabled", "Tink", "tink" },
        { SoundCue::purr, "soundsEnabled", "Purr", "purr" },
        { SoundCue::morse, "soundsEnabled", "Morse", "morse" },
        { SoundCue::silent, "soundsEnabled", "(muto)", "" },
        { SoundCue::agentNeedsYou, "agentSounds", "agent-needs-you", "agent-needs-you" },
        { SoundCue::agentDone, "agentSounds", "agent-done", "agent-done" },
        { SoundCue::agentWarning, "agentSounds", "agent-warning", "agent-warning" },
        { SoundCue::cardExpand, "soundsEnabled", "card-expand", "card-expand" },
        { SoundCue::notice, "soundsEnabled", "notice", "notice" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.logName);
        EXPECT_EQ(soundCueSwitch(row.cue).name(), QString::fromLatin1(row.key));
        EXPECT_EQ(soundCueLogName(row.cue), QString::fromLatin1(row.logName));
        EXPECT_EQ(soundCueFile(row.cue), QString::fromLatin1(row.file));
        // With its empty file name the silent cue would ask for a file called just ".wav". The
        // others are looked up in the source tree, so a cue added without its recording fails
        // here.
        if (row.cue != SoundCue::silent) {
            EXPECT_TRUE(
                QFile::exists(sourceDir() + QStringLiteral("/resources/sounds/") + row.file + QStringLiteral(".wav")));
        }
    }
}

TEST_F(SoundCues, SwitchesGateTheirOwnCuesAndLogTheSuppressedOnes)
{
    // Only the general switch is stored as off. The agent switch has no key yet, so the agent cue
    // below plays by default.
    writeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled, false);
    const QString start = moment("dettatura-avviata");
    const QString agent = moment("agente-ti-cerca");
    player.playSound(SoundCue::tink, start);
    player.playSound(SoundCue::agentNeedsYou, agent);
    EXPECT_EQ(output->played, QStringList { QStringLiteral("agent-needs-you") });
    EXPECT_EQ(player.playedSoundMoments(), QStringList { agent });
    EXPECT_EQ(loggedLinesWith(QStringLiteral("suono soppresso: Tink (%1) — suoni disattivati").arg(start)).size(), 1);

    // The switches now trade places, which shows that neither one gates the cues of the other.
    writeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled, true);
    writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
    for (SoundCue cue : { SoundCue::agentNeedsYou, SoundCue::agentDone, SoundCue::agentWarning })
        player.playSound(cue, moment("agente"));
    player.playSound(SoundCue::cardExpand, moment("card-espansa"));
    // The list keeps growing through the test: the first entry comes from the first half, the
    // three agent cues add nothing and the card adds the second.
    EXPECT_EQ(output->played, (QStringList { QStringLiteral("agent-needs-you"), QStringLiteral("card-expand") }));
}

TEST_F(SoundCues, WithNoKeyStoredEveryCuePlaysAndPlayNowIgnoresTheSwitches)
{
    for (SoundCue cue : { SoundCue::tink, SoundCue::purr, SoundCue::morse, SoundCue::agentDone, SoundCue::notice })
        player.playSound(cue, moment("tutti"));
    EXPECT_EQ(output->played.size(), 5);
    writeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled, false);
    writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
    // Both switches are off and the last file played so far was "notice", so "agent-done" at the
    // end can only come from this call.
    player.playSoundNow(SoundCue::agentDone, moment("anteprima-2-on"));
    EXPECT_EQ(output->played.last(), QStringLiteral("agent-done"));
}

TEST_F(SoundCues, SilentNeverSoundsAndIsNeverRecorded)
{
    const QString on = moment("errore-dettatura");
    player.playSound(SoundCue::silent, on);
    EXPECT_EQ(loggedLinesWith(QStringLiteral("suono: (muto) (%1) — questo momento non suona").arg(on)).size(), 1);
    // With the switch off the same cue gets the suppression line instead, so the switch has its
    // say before the cue's silence does.
    writeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled, false);
    const QString off = moment("errore-dettatura");
    player.playSound(SoundCue::silent, off);
    EXPECT_EQ(loggedLinesWith(QStringLiteral("suono soppresso: (muto) (%1) — suoni disattivati").arg(off)).size(), 1);
    EXPECT_TRUE(output->played.isEmpty());
    EXPECT_TRUE(player.playedSoundMoments().isEmpty());
}

TEST_F(SoundCues, AMissingFileIsLoggedAtEveryAttemptAndNothingIsRecorded)
{
    // The folder exists but holds no sound, so the lookup fails on the file itself.
    QDir(testHome()).mkpath(QStringLiteral("empty-resources/sounds"));
    qputenv("QUENVALE_RESOURCES", (testHome() + QStringLiteral("/empty-resources")).toUtf8());
    // This line carries no label, so earlier ones may already be in the log and only the
    // difference counts.
    const int before = loggedLinesWith(QStringLiteral("suono: file notice.wav non trovato nel bundle")).size();
    player.playSound(SoundCue::notice, moment("notifica-in-app"));
    player.playSound(SoundCue::notice, moment("notifica-in-app"));
    EXPECT_EQ(loggedLinesWith(QStringLiteral("suono: file notice.wav non trovato nel bundle")).size(), before + 2);
    EXPECT_TRUE(player.playedSoundMoments().isEmpty());
    EXPECT_TRUE(output->played.isEmpty());
}

// A cue the server refuses is not a played cue: it is logged as not played and not recorded.
TEST_F(SoundCues, ACueThatCannotBePlayedIsLoggedAsNotPlayedAndNotRecorded)
{
    output->refuse = true;
    const QString label = moment("dettatura-avviata");
    player.playSound(SoundCue::tink, label);
    EXPECT_TRUE(player.playedSoundMoments().isEmpty());
    EXPECT_EQ(loggedLinesWith(QStringLiteral("suono: Tink (%1) non riprodotto — server refused").arg(label)).size(), 1);
    // The line for a played cue begins just like the refusal line; the newline right after the
    // label tells them apart.
    EXPECT_TRUE(loggedLinesWith(QStringLiteral("suono: Tink (%1)\n").arg(label)).isEmpty());

    // An unreadable file: the same, with its own line.
    QDir(testHome()).mkpath(QStringLiteral("bad-resources/sounds"));
    QFile bad(testHome() + QStringLiteral("/bad-resources/sounds/purr.wav"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Four bytes are enough for the file to exist and be found, but not to be a usable sound.
    bad.write("RIFF");
    bad.close();
    qputenv("QUENVALE_RESOURCES", (testHome() + QStringLiteral("/bad-resources")).toUtf8());
    // The output accepts sounds again, so the failure below comes from the file alone.
    output->refuse = false;
    const int before = loggedLinesWith(QStringLiteral("suono: file purr.wav illeggibile")).size();
    player.playSound(SoundCue::purr, moment("dettatura-conclusa"));
    EXPECT_EQ(loggedLinesWith(QStringLiteral("suono: file purr.wav illeggibile")).size(), before + 1);
    EXPECT_TRUE(player.playedSoundMoments().isEmpty());
}

TEST_F(SoundCues, MomentsKeepTheLastSixtyFourInOrderAndFilesLoadOnce)
{
    QStringList labels;
    const int before = loggedLinesWith(QStringLiteral("suono: card-expand (m69)")).size();
    for (int i = 0; i < 70; ++i) {
        labels.append(QStringLiteral("m%1").arg(i));
        player.playSound(SoundCue::cardExpand, labels.last());
    }
    // Labels m0 to m69 were played; dropping the first six leaves m6 to m69, which is 64.
    EXPECT_EQ(player.playedSoundMoments(), labels.mid(6));
    // The first play loads the file and the other 69 reuse it.
    EXPECT_EQ(output->loads, 1);
    EXPECT_EQ(loggedLinesWith(QStringLiteral("suono: card-expand (m69)")).size(), before + 1);
}

} // namespace

TEST_F(SoundCues, TheSwitchesAreReadInTheStoreThePlayerIsHandedAndNoneMeansTheirDefaults)
{
    QTemporaryDir folder;
    UserDefaults own(folder.filePath(QStringLiteral("defaults.json")));
    // The two stores disagree on purpose. A player reading the standard one would sound "tink" and
    // hold back "agent-done", the reverse of what is expected.
    writeSetting(own, SettingsKeys::soundsEnabled, false);
    writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
    SoundCuePlayer ownPlayer { output, &own };
    ownPlayer.playSound(SoundCue::tink, moment("proprio-spento"));
    ownPlayer.playSound(SoundCue::agentDone, moment("proprio-acceso"));
    EXPECT_EQ(output->played, QStringList { QStringLiteral("agent-done") });

    // Handed none: neither store is read, the declared defaults (on) hold, and that is said once.
    output->played.clear();
    // Taken before the player is built, so the notice is counted whether it is logged on
    // construction or at the first cue.
    const LogMark mark;
    // The standard store still has the agent switch off, so hearing "agent-done" shows that it is
    // not consulted.
    SoundCuePlayer bare { output };
    bare.playSound(SoundCue::tink, moment("senza-1"));
    bare.playSound(SoundCue::agentDone, moment("senza-2"));
    EXPECT_EQ(output->played, (QStringList { QStringLiteral("tink"), QStringLiteral("agent-done") }));
    EXPECT_EQ(mark.linesWith(QStringLiteral("suoni: nessuna impostazione")).size(), 1);
}
