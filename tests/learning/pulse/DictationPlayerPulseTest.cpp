// Archived dictations played through a real PulseAudio server: the end of the sound, stops, and failures.
#include "learning/QVDictationPlayer.h"

#include "core/Localization.h"
#include "platform/AudioTools.h"
#include "platform/SoundOutput.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Plays through a private PulseAudio server and judges the result from two sides: what the player
// reports and which streams the server lists. The order of the members matters, as they are
// destroyed in reverse: the player goes first, then the toasts its callback writes to, then the
// output, and the server last.
class DictationPlayerPulse : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : { "pulseaudio", "pactl", "ffmpeg" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for this test";
        // A failed assertion ends the set-up here, before a player exists; the tear-down still
        // runs, hence its null check.
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        QString error;
        output = LinuxFacilities::makePulseSoundOutput(server.address(), &error);
        ASSERT_TRUE(output) << error.toStdString();
        tools = LinuxFacilities::makeLinuxAudioTools();
        player = std::make_unique<QVDictationPlayer>(
            output, tools, [this](const QString& text, QVToastCenter::Kind kind) {
                // The prefix puts the kind into the recorded text, so that one string comparison
                // checks both.
                toasts.append(
                    (kind == QVToastCenter::Kind::off ? QStringLiteral("off: ") : QStringLiteral("success: ")) + text);
            });
        // The toasts are compared with English texts; the tear-down puts Italian back for the
        // tests that follow in the same process.
        setAppLanguage(QStringLiteral("en"));
    }
    void TearDown() override
    {
        if (player)
            player->stop();
        setAppLanguage(QStringLiteral("it"));
    }

    // How many of the program's playbacks the server is playing now.
    int playbacksOnServer() const
    {
        // Counts how often the stream's name occurs in the server's list. If pactl gives no output
        // the count is 0.
        return int(server.pactl({ QStringLiteral("list"), QStringLiteral("sink-inputs") })
                       .value_or(QString())
                       .count(QStringLiteral("quenvale playback")));
    }
    bool serverPlays(int count) const
    {
        // The server starts and drops streams in its own time, so the count is awaited and not
        // read once.
        return waitFor([&] { return playbacksOnServer() == count; });
    }

    // An ASSERT needs a function that returns void, so a failed tone is noted with EXPECT and the
    // path is returned all the same.
    QString tone(const QString& name, double seconds)
    {
        const QString path = testHome() + u'/' + name;
        EXPECT_TRUE(server.makeTone(path, seconds, 0.3));
        return path;
    }

    PulseServer server;
    std::shared_ptr<SoundOutput> output;
    std::shared_ptr<AudioTools> tools;
    QStringList toasts;
    std::unique_ptr<QVDictationPlayer> player;
};

TEST_F(DictationPlayerPulse, TheEndOfTheAudioLeavesThePlayerIdleWithoutACall)
{
    QStringList finished;
    QObject::connect(player.get(), &QVDictationPlayer::finished, [&](const QString& id) { finished.append(id); });
    // Half a second is long enough for the stream to be seen on the server and short enough to
    // wait for its end.
    ASSERT_TRUE(player->toggle(QStringLiteral("A"), tone(QStringLiteral("short.wav"), 0.5)));
    EXPECT_EQ(player->playingID(), QStringLiteral("A"));
    EXPECT_TRUE(serverPlays(1));
    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); })) << "the audio never reached its end";
    EXPECT_EQ(player->playingID(), std::nullopt);
    // Taking the entry out empties the list, so the check after the pump catches a second
    // announcement.
    EXPECT_EQ(finished.takeFirst(), QStringLiteral("A"));
    EXPECT_TRUE(serverPlays(0));
    pump(200);
    EXPECT_TRUE(finished.isEmpty()) << "the end is announced once";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(DictationPlayerPulse, ArchivedAacPlaysAndTogglingStopsSwitchesAndRestarts)
{
    // The archive keeps AAC: the player decodes it before it plays.
    const QString wav = tone(QStringLiteral("long.wav"), 20);
    // Both files hold the same 20 second tone, long enough that a stream disappearing during this
    // test was stopped and did not run out.
    const QString m4a = testHome() + QStringLiteral("/long.m4a");
    ASSERT_TRUE(tools->encodeAac(wav, m4a, 32000).ok);
    QStringList finished;
    QObject::connect(player.get(), &QVDictationPlayer::finished, [&](const QString& id) { finished.append(id); });
    // Counts each change of the playing row, including those to none, so a switch that passed
    // through none would show up as an extra step.
    int changed = 0;
    QObject::connect(player.get(), &QVDictationPlayer::playingIDChanged, [&] { ++changed; });

    ASSERT_TRUE(player->toggle(QStringLiteral("A"), m4a));
    EXPECT_TRUE(serverPlays(1));
    // The same row again: stopped, and true.
    EXPECT_TRUE(player->toggle(QStringLiteral("A"), m4a));
    EXPECT_EQ(player->playingID(), std::nullopt);
    EXPECT_TRUE(serverPlays(0));
    // Once more: it starts again.
    ASSERT_TRUE(player->toggle(QStringLiteral("A"), m4a));
    EXPECT_EQ(player->playingID(), QStringLiteral("A"));
    // Another row switches to its own audio: still one stream.
    ASSERT_TRUE(player->toggle(QStringLiteral("B"), wav));
    EXPECT_EQ(player->playingID(), QStringLiteral("B"));
    // A count of 1 also proves that A's stream has gone; a switch that left it running would give
    // 2.
    EXPECT_TRUE(serverPlays(1));
    // A row without audio stops what plays and says so.
    EXPECT_FALSE(player->toggle(QStringLiteral("C"), std::nullopt));
    // B was playing when C was asked for: the refused request leaves the player idle and does not
    // fall back to B.
    EXPECT_EQ(player->playingID(), std::nullopt);
    EXPECT_TRUE(serverPlays(0));
    EXPECT_EQ(toasts, QStringList { QStringLiteral("off: Audio not available") });
    pump(200);
    EXPECT_TRUE(finished.isEmpty()) << "a stopped audio did not reach its end";
    EXPECT_EQ(changed, 6); // A, none, A, none, B, none
}

TEST_F(DictationPlayerPulse, AFileThatIsNotAudioIsReportedAndLeavesThePlayerIdle)
{
    const QString text = testHome() + QStringLiteral("/not-audio.m4a");
    // The name promises AAC but the content is plain text, so the failure has to come from
    // decoding it, not from a missing file.
    writeFile(text, "these are not samples\n");
    const LogMark mark;
    EXPECT_FALSE(player->toggle(QStringLiteral("A"), text));
    // A failed start must not leave the row marked as playing, or the next toggle of A would count
    // as a stop.
    EXPECT_EQ(player->playingID(), std::nullopt);
    EXPECT_EQ(toasts, QStringList { QStringLiteral("off: Can't play this audio") });
    // The search text ends at the open bracket, so the test does not depend on the reason given
    // after it.
    EXPECT_EQ(mark.linesWith(QStringLiteral("audio: riproduzione fallita (")).size(), 1);
    EXPECT_TRUE(serverPlays(0));
}

} // namespace
