/*
 * Exercises dictation audio end to end on Linux: recording, conversion, input listing, output
 * muting and archiving run against a PulseAudio server that belongs to the test rather than
 * against mocks. Googletest builds a new fixture for each test, so each gets its own server and
 * its own facilities connected to that server's address. The tests then drive the recorder, muter
 * or archive through those facilities and check the result by another route, such as pactl's
 * answer, the WAV header or the raw samples. The settings and the PATH variable belong to the
 * whole process, so whatever a test changes there has to be put back.
 */
#include "core/SettingsKeys.h"
#include "dictation/AudioArchive.h"
#include "dictation/AudioDevices.h"
#include "dictation/AudioRecorder.h"
#include "dictation/MusicMuter.h"
#include "engines/CloudRecognition.h"
#include "engines/EngineEnvironment.h"
#include "platform/AtomicFile.h"

#include "platform/AudioCapture.h"
#include "platform/AudioDeviceList.h"
#include "platform/AudioTools.h"
#include "platform/Facility.h"
#include "platform/OutputMute.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/DesktopTestHelpers.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>

namespace {
struct WavHeader {
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bits = 0;
    qint64 dataBytes = 0;
};

// The canonical 44-byte header libsndfile and ffmpeg write for PCM.
std::optional<WavHeader> readWavHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // The size check comes first because the fixed offsets below read up to byte 35; a shorter or
    // foreign file yields nullopt instead of a read past the end.
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    WavHeader h;
    // The fields are copied in file order, which is little-endian, so the values are right only on
    // a little-endian host. The offsets hold only while the format chunk directly follows the WAVE
    // tag.
    std::memcpy(&h.channels, bytes.constData() + 22, 2);
    std::memcpy(&h.sampleRate, bytes.constData() + 24, 4);
    std::memcpy(&h.bits, bytes.constData() + 34, 2);
    const qsizetype data = bytes.indexOf("data");
    // The 8 skips the chunk's tag and its four-byte length. With the tag at 36, a file of 32044
    // bytes gives 32044 - 36 - 8 = 32000. The length comes from the file's size, not from the
    // stored field, so any chunk after the samples would be counted too.
    h.dataBytes = data < 0 ? 0 : bytes.size() - data - 8;
    return h;
}

class PulseCaptureTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so the tests can use the
    // facilities without checking them for null.
    void SetUp() override
    {
        for (const char* program : { "pulseaudio", "pactl", "pacat", "paplay", "ffmpeg", "ffprobe" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for the audio tests";
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        QString error;
        capture = LinuxFacilities::makePulseAudioCapture(server.address(), &error);
        devices = LinuxFacilities::makePulseAudioDeviceList(server.address(), &error);
        mute = LinuxFacilities::makePulseOutputMute(server.address(), &error);
        ASSERT_TRUE(capture && devices && mute) << error.toStdString();
        tools = LinuxFacilities::makeLinuxAudioTools();
    }
    // The standard settings outlive the fixture: without this, the mute setting one test writes
    // would still be on in the next.
    void TearDown() override { UserDefaults::standard().removeAll(); }

    // Declared first so that it is destroyed last: members go in reverse order, and the fixture's
    // references to the facilities are dropped while the server still exists.
    PulseServer server;
    std::shared_ptr<AudioCapture> capture;
    std::shared_ptr<AudioDeviceList> devices;
    std::shared_ptr<OutputMute> mute;
    std::shared_ptr<AudioTools> tools;
};
} // namespace

TEST_F(PulseCaptureTest, RecordsWhatIsPlayedIntoTheMicrophoneAndConvertsIt)
{
    const QString tone = testHome() + QStringLiteral("/tone.wav");
    ASSERT_TRUE(server.makeTone(tone, 1.0, 4.0)); // amplitude about 0.5
    AudioRecorder recorder(capture, tools);
    recorder.warmUpEngine();
    ASSERT_TRUE(recorder.hasWarmEngine());
    // Started before the recording and read after it stops, so the measured time is an upper bound
    // for the clip's length.
    QElapsedTimer recording;
    recording.start();
    ASSERT_EQ(recorder.startRecording(), std::nullopt);
    auto player = server.play(tone);
    ASSERT_TRUE(player);
    float highest = 0;
    // Returns false on purpose: used as a waitFor condition it never ends the wait, but samples
    // the level at each poll and keeps the peak.
    auto meter = [&] {
        highest = std::max(highest, recorder.meterLevel());
        return false;
    };
    // The whole tone (the player drains it before it ends), then a little silence.
    EXPECT_TRUE(waitFor([&] { return meter() || !player->isRunning(); }, int(peerDeadline.count())))
        << "paplay did not end";
    // The condition never holds, so this waits out the whole timeout while still metering, and the
    // result means nothing.
    waitFor(meter, 300);
    const auto outcome = recorder.stopRecording();
    const double recordedFor = double(recording.elapsed()) / 1000;
    ASSERT_EQ(outcome.kind, AudioRecorder::StopOutcome::Kind::ok);
    EXPECT_GT(highest, 0.3f);
    EXPECT_TRUE(outcome.url.endsWith(QStringLiteral(".caf")));
    const auto seconds = tools->durationSeconds(outcome.url);
    ASSERT_TRUE(seconds);
    EXPECT_GT(*seconds, 1.0); // the whole tone and a little silence
    EXPECT_LT(*seconds, recordedFor + 0.1); // no more audio than the time it recorded

    AudioRecorder::Error error;
    const auto wav = recorder.convertToWAV(outcome.url, &error);
    ASSERT_TRUE(wav) << error.description.toStdString();
    const auto header = readWavHeader(*wav);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->sampleRate, 16000u);
    EXPECT_EQ(header->channels, 1);
    EXPECT_EQ(header->bits, 16);
    // Two bytes a sample at 16000 samples a second: 41600 bytes are 20800 samples, or 1.3 seconds.
    EXPECT_NEAR(double(header->dataBytes) / 2 / 16000, *seconds, 0.05);

    // The WAV was made while recording; it is what converting the whole clip now gives.
    const QString whole = testHome() + QStringLiteral("/whole.wav");
    ASSERT_TRUE(tools->convertToWav16kMono(outcome.url, whole).ok);
    const auto samples = [](const QString& path) {
        QFile f(path);
        (void)f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        const QByteArray data = bytes.mid(bytes.indexOf("data") + 8);
        std::vector<qint16> out(size_t(data.size() / 2));
        // Copying avoids reading 16-bit values from a possibly unaligned address. The halved size
        // above drops an odd last byte, so the copy stays within the data.
        std::memcpy(out.data(), data.constData(), out.size() * 2);
        return out;
    };
    const auto live = samples(*wav);
    const auto converted = samples(whole);
    // Has to be fatal: the loop below uses the index of one vector to read the other.
    ASSERT_EQ(live.size(), converted.size());
    int largest = 0;
    for (size_t i = 0; i < live.size(); ++i)
        largest = std::max(largest, std::abs(int(live[i]) - int(converted[i])));
    // One step of the 16-bit scale is allowed for rounding; a shifted or missing piece of the tone
    // would differ by far more.
    EXPECT_LE(largest, 1);
    // A kept clip stays on disk after stopRecording, since the conversions above still read it, so
    // the test deletes the files itself.
    QFile::remove(outcome.url);
    QFile::remove(*wav);
    QFile::remove(whole);
}

TEST_F(PulseCaptureTest, SilenceAndShortClipsAreDiscarded)
{
    AudioRecorder recorder(capture, tools);
    ASSERT_EQ(recorder.startRecording(), std::nullopt);
    // Long enough that the clip is refused for its silence and not for its length.
    pump(600);
    const auto silent = recorder.stopRecording();
    EXPECT_EQ(silent.kind, AudioRecorder::StopOutcome::Kind::noSignal);
    ASSERT_EQ(recorder.startRecording(), std::nullopt);
    const auto shortOne = recorder.stopRecording();
    // Nothing is played here either, so the length has to be judged before the signal.
    EXPECT_EQ(shortOne.kind, AudioRecorder::StopOutcome::Kind::tooShort);
    // Both refusals must also delete their clip, not just report it.
    EXPECT_TRUE(QDir(AudioRecorder::temporaryClipsDirectory()).entryList(QDir::Files).isEmpty());
}

TEST_F(PulseCaptureTest, ListsInputsWithoutMonitorsAndSwitchesTheDefault)
{
    const auto inputs = devices->inputDevices();
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs[0].uid, QStringLiteral("nullmic"));
    EXPECT_EQ(
        AudioDevices::defaultInputName(*devices), QStringLiteral("Built-in mic (recommended)")); // a monitor is default
    ASSERT_TRUE(devices->setDefaultInput(QStringLiteral("nullmic")));
    EXPECT_EQ(devices->defaultInputUid(), QStringLiteral("nullmic"));
    // Once a real input is the default, its own name replaces the fallback label.
    EXPECT_EQ(AudioDevices::defaultInputName(*devices), inputs[0].name);
    EXPECT_FALSE(devices->setDefaultInput(QStringLiteral("no-such-device")));
}

TEST_F(PulseCaptureTest, MutesTheOutputDuringADictationAndRestoresThatOutput)
{
    MusicMuter::setStateFilePath(testHome() + QStringLiteral("/pulse-mute.json"));
    writeSetting(UserDefaults::standard(), SettingsKeys::betaMuteMusic, true);
    // Asks the server itself rather than the facility under test. If pactl fails the result is
    // empty, which equals neither expected answer, so the check fails.
    auto speakersMuted = [&] {
        return server.pactl({ QStringLiteral("get-sink-mute"), QStringLiteral("speakers") })
            .value_or(QString())
            .trimmed();
    };
    ASSERT_EQ(speakersMuted(), QStringLiteral("Mute: no"));
    MusicMuter::muteOutputForDictation(*mute);
    EXPECT_EQ(speakersMuted(), QStringLiteral("Mute: yes"));
    server.pactl({ QStringLiteral("set-default-sink"), QStringLiteral("mic") }); // the user switches outputs
    // The default is now the other sink, so the restore must remember which one it muted; unmuting
    // the current default would leave the speakers silent.
    MusicMuter::restoreOutputMute(*mute);
    EXPECT_EQ(speakersMuted(), QStringLiteral("Mute: no"));
    EXPECT_EQ(server.pactl({ QStringLiteral("get-sink-mute"), QStringLiteral("mic") }).value_or(QString()).trimmed(),
        QStringLiteral("Mute: no"));

    // A run that ended while muted is undone at the next launch.
    server.pactl({ QStringLiteral("set-default-sink"), QStringLiteral("speakers") });
    MusicMuter::muteOutputForDictation(*mute);
    EXPECT_EQ(speakersMuted(), QStringLiteral("Mute: yes"));
    MusicMuter::restoreAfterCrash(*mute);
    EXPECT_EQ(speakersMuted(), QStringLiteral("Mute: no"));
    MusicMuter::restoreOutputMute(*mute);
}

TEST_F(PulseCaptureTest, ArchivesAsAacAndDecodesBack)
{
    const QString tone = testHome() + QStringLiteral("/archive-tone.wav");
    ASSERT_TRUE(server.makeTone(tone, 2.0, 2.0));
    AudioArchive archive(testHome() + QStringLiteral("/users/u1/audio"), tools);
    const auto name = archive.archiveAudio(tone, QStringLiteral("rec-1"));
    ASSERT_EQ(name, QStringLiteral("rec-1.m4a"));
    const auto seconds = tools->durationSeconds(archive.fileURL(*name));
    ASSERT_TRUE(seconds);
    // The tolerance leaves room for AAC, which encodes whole frames and may pad the ends.
    EXPECT_NEAR(*seconds, 2.0, 0.1);
    const QString back = testHome() + QStringLiteral("/back.wav");
    EXPECT_EQ(archive.decodeToWAV(archive.fileURL(*name), back), std::nullopt);
    const auto header = readWavHeader(back);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->sampleRate, 16000u);
    EXPECT_EQ(header->channels, 1);

    // A source the converter cannot read: no archive file, and none returned.
    QFile bad(testHome() + QStringLiteral("/bad.wav"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not audio");
    // Closing flushes the bytes to disk before the converter opens the file.
    bad.close();
    EXPECT_EQ(archive.archiveAudio(bad.fileName(), QStringLiteral("rec-2")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(archive.fileURL(QStringLiteral("rec-2.m4a"))));
}

// The clip encoded for the cloud upload is the one the archive keeps: ffmpeg runs once for both, and the
// archived file holds the uploaded bytes.
TEST_F(PulseCaptureTest, TheUploadsEncodeIsTheArchivesToo)
{
    const QString tone = testHome() + QStringLiteral("/shared-tone.wav");
    ASSERT_TRUE(server.makeTone(tone, 3.0, 2.0));
    // ffmpeg behind a wrapper that notes each run.
    const QString bin = testHome() + QStringLiteral("/counting-bin");
    const QString runs = testHome() + QStringLiteral("/ffmpeg-runs");
    QDir().mkpath(bin);
    // Resolved before PATH changes: looked up afterwards, it would be the wrapper, which would
    // then run itself without end.
    const QString real = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(real.isEmpty());
    ASSERT_TRUE(writeFileAtomically(bin + QStringLiteral("/ffmpeg"),
        ("#!/bin/sh\necho run >> '" + runs + "'\nexec '" + real + "' \"$@\"\n").toUtf8()));
    // The shell script can only be started as a program once its owner may execute it.
    QFile::setPermissions(bin + QStringLiteral("/ffmpeg"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);

    const auto uploaded
        = CloudRecognition::compressForUpload(EngineEnvironment(UserDefaults::standard(), tools), readWholeFile(tone).value_or(QByteArray()));
    AudioArchive archive(testHome() + QStringLiteral("/users/u1/audio"), tools);
    // The upload was given bytes and the archive gets a path, so the two can only be matched by
    // the audio's content.
    const auto name = archive.archiveAudio(tone, QStringLiteral("rec-shared"));
    // Put back before the first ASSERT, which returns at once on failure and would leave the
    // wrapper in the path of later tests.
    qputenv("PATH", path);
    ASSERT_TRUE(uploaded.has_value());
    ASSERT_EQ(name, QStringLiteral("rec-shared.m4a"));
    EXPECT_EQ(readWholeFile(archive.fileURL(*name)).value_or(QByteArray()), *uploaded);
    EXPECT_EQ(readWholeFile(runs).value_or(QByteArray()), QByteArray("run\n")) << "ffmpeg ran more than once";
    const auto seconds = tools->durationSeconds(archive.fileURL(*name));
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, 3.0, 0.1);

    // Other bytes are encoded afresh.
    const QString other = testHome() + QStringLiteral("/other-tone.wav");
    ASSERT_TRUE(server.makeTone(other, 1.0, 2.0));
    qputenv("PATH", bin.toUtf8() + ':' + path);
    const auto second = archive.archiveAudio(other, QStringLiteral("rec-other"));
    qputenv("PATH", path);
    ASSERT_TRUE(second);
    // A second line shows that the kept encode is not handed out for different audio.
    EXPECT_EQ(readWholeFile(runs).value_or(QByteArray()), QByteArray("run\nrun\n"));
    // A missing duration becomes 0, which lies outside 0.9 to 1.1 and fails the check.
    EXPECT_NEAR(tools->durationSeconds(archive.fileURL(*second)).value_or(0), 1.0, 0.1);
}
