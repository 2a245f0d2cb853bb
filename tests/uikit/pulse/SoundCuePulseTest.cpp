// The cues played through a real PulseAudio server: what reaches the sink, and how long it lasts.
#include "core/SettingsKeys.h"
#include "uikit/SoundCuePlayer.h"

#include "platform/AppPaths.h"
#include "platform/ChildProcess.h"
#include "platform/SoundOutput.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/LogLines.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Each test plays cues through a SoundCuePlayer connected to a PulseAudio server, while a parec
// child process writes the sink monitor's samples to a raw file. recordedSound() rereads that
// growing file until a sound has ended, and soundSpan() measures both it and the cue's WAV file
// with one threshold, so the two lengths can be compared. The server must list the recording
// before a cue is played, or its beginning could be lost.
constexpr int rate = 48000;
constexpr int loud = 64; // above the resampler's ringing, far below any cue

// The first and last sample above the threshold, in seconds; none when all is quiet.
std::optional<std::pair<double, double>> soundSpan(const QByteArray& pcm, int channels, int sampleRate)
{
    // Samples are read in the host's byte order, which fits s16le on a little-endian machine.
    // Halving the size drops an odd last byte, which a file still being written can have.
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < count; ++i) {
        if (std::abs(int(samples[i])) > loud) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return std::nullopt;
    // The integer division turns an interleaved sample index into a frame: with 2 channels at
    // 48000 Hz, samples 96000 and 96001 are both frame 48000, at 1.0 s.
    return std::pair { double(first / channels) / sampleRate, double(last / channels) / sampleRate };
}

// The cue file's own sound length.
double fileLength(const QString& cue)
{
    QFile file(resourcesDirectory() + QStringLiteral("/sounds/") + cue + QStringLiteral(".wav"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll().mid(44); // the generator writes plain 44-byte headers
    const auto span = soundSpan(data, 1, rate);
    // A silent or unreadable file gives 0, since a failed EXPECT_TRUE does not leave the function.
    return span ? span->second - span->first : 0;
}

class SoundCuePulse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveProgram(QStringLiteral("parec"))) << "parec (pulseaudio-utils) is needed";
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        QString error;
        auto output = LinuxFacilities::makePulseSoundOutput(server.address(), &error);
        ASSERT_TRUE(output) << error.toStdString();
        player.setOutput(output);
        // The setting outlives the fixture, so it is cleared here and in TearDown: a stored false
        // would silence the cues played with playSound.
        removeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled);
        startRecording();
    }
    void TearDown() override
    {
        recorder.reset();
        player.setOutput(nullptr);
        removeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled);
    }

    // Records the default sink's monitor as 48 kHz mono; waits until the server lists the recording.
    void startRecording()
    {
        recording = testHome() + QStringLiteral("/speakers-%1.raw").arg(++count);
        ChildProcess::Options options;
        options.program = QStringLiteral("parec");
        // Format, rate and channels must match how soundSpan() reads the file: one second recorded
        // at 44100 Hz would measure as about 0.92 s.
        options.arguments = { QStringLiteral("--device=speakers.monitor"), QStringLiteral("--format=s16le"),
            QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
            QStringLiteral("--latency-msec=10") };
        options.stdoutPath = recording;
        options.extraEnvironment = { { QStringLiteral("PULSE_SERVER"), server.address() } };
        recorder = ChildProcess::spawn(options);
        ASSERT_TRUE(recorder);
        const QDeadlineTimer deadline(std::chrono::seconds(20));
        while (!deadline.hasExpired()) {
            const auto outputs
                = server.pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs") });
            // A failed pactl call counts as not listed yet and is tried again until the deadline.
            if (outputs && !outputs->trimmed().isEmpty())
                return;
            QThread::msleep(50);
        }
        FAIL() << "the recording never started";
    }

    // Waits until the recording holds a sound followed by half a second of quiet; its span.
    std::optional<std::pair<double, double>> recordedSound()
    {
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!deadline.hasExpired()) {
            QFile file(recording);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray pcm = file.readAll();
                const auto span = soundSpan(pcm, 1, rate);
                const double recorded = double(pcm.size() / 2) / rate;
                // A sound whose last loud sample is at 1.2 s is accepted once the file reaches
                // past 1.7 s; shorter pauses inside a cue do not end it.
                if (span && recorded - span->second > 0.5)
                    return span;
            }
            QThread::msleep(50);
        }
        return std::nullopt;
    }

    // Declared first, so it is destroyed last, after the recorder and the player that use it.
    PulseServer server;
    std::unique_ptr<ChildProcess> recorder;
    QString recording;
    int count = 0;
    SoundCuePlayer player { nullptr, &UserDefaults::standard() };
};

TEST_F(SoundCuePulse, EachCueReachesTheSinkWithItsOwnLength)
{
    for (SoundCue cue : { SoundCue::tink, SoundCue::notice, SoundCue::agentDone }) {
        SCOPED_TRACE(soundCueFile(cue).toStdString());
        // Each cue needs a fresh file, because two cues in one recording would measure as a single
        // long span.
        if (count > 0) {
            recorder.reset();
            startRecording();
        }
        player.playSound(cue, QStringLiteral("prova-pulse"));
        const auto span = recordedSound();
        ASSERT_TRUE(span) << "nothing reached the sink";
        EXPECT_NEAR(span->second - span->first, fileLength(soundCueFile(cue)), 0.03);
    }
    EXPECT_EQ(player.playedSoundMoments().size(), 3);
}

TEST_F(SoundCuePulse, ASwitchedOffCuePlaysNothingButIsLogged)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled, false);
    // The log may already hold this line, so only the increase is checked.
    const int before
        = loggedLinesWith(QStringLiteral("suono soppresso: notice (pulse-spento) — suoni disattivati")).size();
    player.playSound(SoundCue::notice, QStringLiteral("pulse-spento"));
    EXPECT_EQ(loggedLinesWith(QStringLiteral("suono soppresso: notice (pulse-spento) — suoni disattivati")).size(),
        before + 1);
    // The only sound on the sink is the marker played afterwards: the switched-off cue never started.
    player.playSoundNow(SoundCue::tink, QStringLiteral("pulse-marcatore"));
    // Had the notice sounded too, the span would run from the earliest loud sample of either cue
    // to the latest.
    const auto span = recordedSound();
    ASSERT_TRUE(span);
    EXPECT_NEAR(span->second - span->first, fileLength(QStringLiteral("tink")), 0.03);
    EXPECT_EQ(player.playedSoundMoments(), QStringList { QStringLiteral("pulse-marcatore") });
}

} // namespace
