/*
 * Checks the recorder, the level meter, the audio archive, the output muting and the default input
 * name against fakes, so no sound server is needed. Recorder cases start a recording, push samples
 * into the fake stream, move a manual clock and stop, then look at the outcome and at the files
 * left on disk. Archive and muting cases drive the object through a sequence and compare files and
 * recorded calls after the steps. The clips folder, the standard user defaults and the mute state
 * path are shared by the whole process, so cases clear or set what they use.
 */
#include "core/SettingsKeys.h"
#include "dictation/AudioArchive.h"
#include "dictation/AudioDevices.h"
#include "dictation/AudioRecorder.h"
#include "dictation/MicMeter.h"
#include "dictation/MusicMuter.h"

#include "core/AppFolders.h"
#include "core/Localization.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Facility.h"
#include "platform/UserDefaults.h"
#include "support/FakeAudio.h"
#include "support/FakeOutputMute.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "support/PlantedDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace {
std::vector<float> tone(float amplitude, int frames, int channels = 1)
{
    std::vector<float> samples(size_t(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] = amplitude * float(std::sin(i * 0.1));
    return samples;
}

// Empties the temporary clips folder, so a case sees only the clips it made itself.
void clearTemporaryClips()
{
    // Takes plain files and leaves subfolders alone. The list is complete before the first
    // removal, so deleting does not disturb the walk.
    const QDir dir(AudioRecorder::temporaryClipsDirectory());
    for (const QString& name : dir.entryList(QDir::Files))
        QFile::remove(dir.filePath(name));
}

// Gives each case a fresh recorder over fake capture, fake tools and a manual clock. The clips
// folder is emptied before the case, so leftovers of an earlier one cannot upset the file counts,
// and the user defaults are wiped after it.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override { clearTemporaryClips(); }
    void TearDown() override { UserDefaults::standard().removeAll(); }
    ManualClock clock;
    std::shared_ptr<FakeAudioCapture> capture = std::make_shared<FakeAudioCapture>();
    std::shared_ptr<FakeAudioTools> tools = std::make_shared<FakeAudioTools>();
    // Must stay below the three members it is built from: members are initialised in declaration
    // order and destroyed in reverse, so the clock outlives the recorder that points to it.
    AudioRecorder recorder { capture, tools, &clock };

    // Runs one whole recording. The same 2400 frames are pushed whatever the length asked for, so
    // the duration the recorder judges comes from the clock and the signal from the amplitude, and
    // a row can vary one without the other.
    AudioRecorder::StopOutcome record(double seconds, float amplitude)
    {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns an outcome.
        EXPECT_EQ(recorder.startRecording(), std::nullopt);
        capture->last->push(tone(amplitude, 2400));
        clock.advance(std::chrono::milliseconds(qint64(seconds * 1000)));
        return recorder.stopRecording();
    }
};
} // namespace

// The text counts as well as the code, so two errors with one code but texts in different
// languages compare unequal.
bool operator==(const AudioRecorder::Error& a, const AudioRecorder::Error& b)
{
    return a.code == b.code && a.description == b.description;
}

// Follows one meter through a rise and a fall. From rest a full-scale level moves it 0.6 of the
// way up, to 0.6; a level under the floor then keeps 82 percent of that, 0.492. The second step
// depends on the state the first one left, so the order matters.
TEST(MicMeter, LevelsAndRms)
{
    MicMeter meter;
    EXPECT_NEAR(meter.update(0.1f, 0.05), 0.6f, 1e-4); // at the peak: x = 1, rising
    EXPECT_NEAR(meter.update(0.0001f, 0.05), 0.82f * 0.6f, 1e-4); // far below the floor: x = 0, falling
    // The remembered peak fades by exp(-0.25 * seconds) and never below the level just given:
    // after 0.05 s, 0.1 becomes about 0.0988, well above 0.0001.
    EXPECT_FLOAT_EQ(meter.peak, std::max(0.1f * float(std::exp(-0.25 * 0.05)), 0.0001f));
    MicMeter negative;
    negative.peak = 0.5f;
    // A negative time step must not make the peak grow. Put into the same formula, -1 s would turn
    // 0.5 into about 0.642.
    negative.update(0.0f, -1);
    EXPECT_FLOAT_EQ(negative.peak, 0.5f);

    // Two interleaved frames of two channels, the second channel silent. The expected 0.5 is the
    // RMS of the first channel alone; taken over all four samples it would be about 0.354, so a
    // microphone feeding one side is not read as quieter.
    const float stereo[] = { 0.5f, 0.0f, -0.5f, 0.0f };
    EXPECT_FLOAT_EQ(MicMeter::rms(stereo, 2, 2), 0.5f);
    // No frames gives zero instead of a division by zero, and the null pointer is not read.
    EXPECT_FLOAT_EQ(MicMeter::rms(nullptr, 0, 1), 0.0f);
}

TEST(AudioRecorderStats, ClipStatsPercentile)
{
    // Filled from 1.0 down to 0.1, so the right floor comes out only if the levels are sorted
    // first.
    QList<float> ten;
    for (int i = 10; i >= 1; --i)
        ten << float(i) / 10;
    EXPECT_FLOAT_EQ(AudioRecorder::clipStats(ten).floor, 0.3f); // sorted index 2
    EXPECT_FLOAT_EQ(AudioRecorder::clipStats(ten).peak, 1.0f);
    // The floor sits about a fifth of the way into the sorted levels: index 2 of ten above, index
    // 0 of three here, which is 0.1.
    EXPECT_FLOAT_EQ(AudioRecorder::clipStats({ 0.3f, 0.1f, 0.2f }).floor, 0.1f);
    // With a single level there is nothing to tell quiet from loud, so floor and peak are that
    // same value.
    const auto one = AudioRecorder::clipStats({ 0.4f });
    EXPECT_FLOAT_EQ(one.floor, one.peak);
    EXPECT_FLOAT_EQ(AudioRecorder::clipStats({}).peak, 0.0f);
}

// Runs recordings on both sides of the length limit and of the signal limit with one recorder,
// which also shows that a rejected clip does not stop the next recording from working.
TEST_F(RecorderTest, StopOutcomes)
{
    struct Row {
        const char* name;
        double seconds;
        float amplitude; // a sine of this amplitude has an RMS of amplitude / sqrt(2)
        AudioRecorder::StopOutcome::Kind kind;
    };
    // Each pair of rows changes one quantity. The length limit is inclusive, since 0.3 s passes
    // and 0.29 s does not. The signal limit lies between the two quiet tones, whose RMS values are
    // about 0.0018 and 0.0021.
    const QList<Row> rows = {
        { "0.29 s is too short", 0.29, 0.5f, AudioRecorder::StopOutcome::Kind::tooShort },
        { "0.3 s with signal is ok", 0.3, 0.5f, AudioRecorder::StopOutcome::Kind::ok },
        { "silence is no signal", 1.0, 0.0026f, AudioRecorder::StopOutcome::Kind::noSignal },
        { "just above the floor is ok", 1.0, 0.0030f, AudioRecorder::StopOutcome::Kind::ok },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto outcome = record(row.seconds, row.amplitude);
        EXPECT_EQ(outcome.kind, row.kind);
        // Files are removed here for accepted clips only. For the rejected ones the recorder
        // itself has to do it, which the folder check after the loop relies on.
        if (row.kind == AudioRecorder::StopOutcome::Kind::ok) {
            EXPECT_TRUE(QFileInfo::exists(outcome.url));
            EXPECT_TRUE(
                outcome.url.startsWith(AudioRecorder::temporaryClipsDirectory() + QStringLiteral("/quenvale-")));
            EXPECT_TRUE(outcome.url.endsWith(QStringLiteral(".caf")));
            QFile::remove(outcome.url);
            // Dropping the four characters of ".caf" gives the name the WAV shares with its clip.
            QFile::remove(outcome.url.chopped(4) + QStringLiteral(".wav"));
        }
    }
    // The last row ended its recording, so a further stop finds none running and says so instead
    // of returning the earlier clip again.
    EXPECT_EQ(recorder.stopRecording().kind, AudioRecorder::StopOutcome::Kind::notRecording);
    // Every discarded clip was deleted, with the WAV made while it was recorded.
    EXPECT_TRUE(QDir(AudioRecorder::temporaryClipsDirectory()).entryList(QDir::Files).isEmpty());
}

// Recordings hold the user's voice, so their folder must be open to its owner alone. Asking for
// the path is also what enforces the mode, on an existing folder as well as a new one.
TEST_F(RecorderTest, ClipsFolderIsPrivate)
{
    const QString dir = AudioRecorder::temporaryClipsDirectory();
    ASSERT_FALSE(dir.isEmpty());
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(QFile::encodeName(dir).constData(), 0755); // loosened by someone: tightened again
    // This call does the repair; the mode is read again only after it.
    EXPECT_EQ(AudioRecorder::temporaryClipsDirectory(), dir);
    ::stat(QFile::encodeName(dir).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Counts the streams opened to tell reuse from reopening. A warm stream serves the next start as
// long as the default input is still the one it was opened on.
TEST_F(RecorderTest, WarmStreamIsUsedOnlyForTheSameDefaultInput)
{
    recorder.warmUpEngine();
    EXPECT_EQ(capture->opened, 1);
    recorder.warmUpEngine(); // one is kept already
    EXPECT_EQ(capture->opened, 1);
    ASSERT_EQ(recorder.startRecording(), std::nullopt);
    // Still one: the start took over the warm stream instead of opening its own.
    EXPECT_EQ(capture->opened, 1);
    recorder.stopRecording();

    recorder.warmUpEngine();
    // The second warm-up opened stream two on the old input. That one no longer matches, so the
    // start opens a third rather than record from the wrong microphone.
    capture->defaultSource = QStringLiteral("usb-mic"); // unplugged between warm-up and start
    ASSERT_EQ(recorder.startRecording(), std::nullopt);
    EXPECT_EQ(capture->opened, 3);
    recorder.stopRecording();

    // Warm again, this time on the new input. A change of configuration discards the kept stream
    // at once, without waiting for a start to compare inputs.
    recorder.warmUpEngine();
    recorder.configurationChanged();
    EXPECT_FALSE(recorder.hasWarmEngine());
}

// Starting while a recording runs replaces it, and the abandoned clip must not stay on disk. The
// same recorder is then fed past its maximum length to see that the limit is announced a single
// time.
TEST_F(RecorderTest, SecondStartDropsTheFirstClipAndMaxDurationFiresOnce)
{
    ASSERT_EQ(recorder.startRecording(), std::nullopt);
    ASSERT_EQ(recorder.startRecording(), std::nullopt);
    // One file after two starts: the first clip was deleted and the second is being written.
    EXPECT_EQ(QDir(AudioRecorder::temporaryClipsDirectory()).entryList(QDir::Files).size(), 1);
    int fired = 0;
    QObject::connect(&recorder, &AudioRecorder::maxDurationReached, [&] { ++fired; });
    // Begins a new clip after the slot is connected, so the count covers one recording from its
    // first sample.
    ASSERT_EQ(recorder.startRecording(), std::nullopt);
    // 130 blocks of 48000 frames arrive while the manual clock stands still, so the limit is
    // reached by the amount of audio received and not by the time elapsed.
    for (int i = 0; i < 130; ++i)
        capture->last->push(tone(0.3f, 48000));
    // Runs the events posted during the pushes, so a signal that was queued is counted before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_GT(recorder.meterLevel(), 0.0f);
    // The stop measures the length by the clock. Without this step the recording would last zero
    // seconds and come back as too short.
    clock.advance(std::chrono::seconds(130));
    const auto outcome = recorder.stopRecording();
    EXPECT_EQ(outcome.kind, AudioRecorder::StopOutcome::Kind::ok);
    // Exactly zero after the stop, so a level display does not freeze at the last loud value.
    EXPECT_EQ(recorder.meterLevel(), 0.0f);
    QFile::remove(outcome.url);
    QFile::remove(outcome.url.chopped(4) + QStringLiteral(".wav"));
}

// Covers the two errors a caller can show: code 1 when no microphone gives a usable format, code 2
// when a clip cannot be converted. Both carry a text in the interface language.
TEST_F(RecorderTest, NoMicrophoneAndConversionFailure)
{
    // An empty format is how the fake says that there is no usable input.
    capture->format = {};
    const auto error = recorder.startRecording();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(error->description, QStringLiteral("Nessun microfono utilizzabile"));
    EXPECT_FALSE(recorder.isRecording());
    // Said in the interface language, whatever the sound server said.
    setAppLanguage(QStringLiteral("de"));
    const auto inGerman = recorder.startRecording();
    // Put back before the assertions, since a failing ASSERT leaves the test at once and would let
    // German leak into later cases.
    setAppLanguage(QStringLiteral("it"));
    ASSERT_TRUE(inGerman);
    EXPECT_EQ(inGerman->description, QStringLiteral("Kein nutzbares Mikrofon"));

    // A clip made by hand, with no WAV recorded beside it, so the conversion has to go through the
    // tools.
    const QString clip = AudioRecorder::temporaryClipsDirectory() + QStringLiteral("/quenvale-x.caf");
    QFile f(clip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(
        recorder.convertToWAV(clip), AudioRecorder::temporaryClipsDirectory() + QStringLiteral("/quenvale-x.wav"));
    tools->failure = QStringLiteral("bad data");
    AudioRecorder::Error failure;
    // The failure is reported twice over: no path is returned, and the error passed in is filled
    // with the translated sentence followed by the tool's own message.
    EXPECT_EQ(recorder.convertToWAV(clip, &failure), std::nullopt);
    EXPECT_EQ(failure.code, 2);
    EXPECT_EQ(failure.description, QStringLiteral("conversione audio fallita: bad data"));
    // Nothing may remain under the WAV name, because a later conversion would take it for a
    // finished file.
    EXPECT_FALSE(QFileInfo::exists(AudioRecorder::temporaryClipsDirectory() + QStringLiteral("/quenvale-x.wav")));
    QFile::remove(clip);
}

// The WAV is normally written during the recording, and asking for a conversion then just returns
// its path. Only when that writing failed does the conversion run the tool, so both rounds end
// with the same path but a different list of tool calls.
TEST_F(RecorderTest, TheWavIsMadeWhileRecordingAndConvertedOnlyWhenThatFailed)
{
    for (const bool liveFails : { false, true }) {
        SCOPED_TRACE(liveFails ? "made while recording failed" : "made while recording");
        // The tools are shared by both rounds, so the calls of the previous one have to be
        // forgotten first.
        tools->calls.clear();
        tools->liveWavFails = liveFails;
        const auto outcome = record(1.0, 0.5f);
        ASSERT_EQ(outcome.kind, AudioRecorder::StopOutcome::Kind::ok);
        const QString wav = outcome.url.chopped(4) + QStringLiteral(".wav");
        EXPECT_EQ(QFileInfo::exists(wav), !liveFails);
        EXPECT_EQ(recorder.convertToWAV(outcome.url), wav);
        // An empty list proves that the existing file was reused; a single "wav" proves one
        // conversion, made on demand.
        EXPECT_EQ(tools->calls, liveFails ? QStringList { QStringLiteral("wav") } : QStringList {});
        QFile::remove(outcome.url);
        QFile::remove(wav);
    }
}

// A file is purged when its prefix, its extension and its age all fit. Of the six files, the old
// .caf, .wav and .wav.part go; one stays for its extension, one for its prefix and one for its
// age.
TEST(AudioRecorderPurge, RemovesOnlyOldClips)
{
    const QString dir = AudioRecorder::temporaryClipsDirectory();
    clearTemporaryClips();
    // Taken once and handed to the purge too, so the ages are exact: 7200 s against a limit of
    // 3600 s, however slowly the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    for (const char* name : { "quenvale-old.caf", "quenvale-old.wav", "quenvale-old.wav.part", "quenvale-old.txt",
             "other-old.caf", "quenvale-new.caf" }) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The new file keeps the time of its creation, which makes it younger than the limit.
        if (!QString::fromLatin1(name).contains(QStringLiteral("new")))
            f.setFileTime(now.addSecs(-7200), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(AudioRecorder::purgeTempRecordings(3600, now), 3);
    auto left = QDir(dir).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left,
        (QStringList {
            QStringLiteral("other-old.caf"), QStringLiteral("quenvale-new.caf"), QStringLiteral("quenvale-old.txt") }));
    for (const QString& name : left) // the other tests find the folder empty
        QFile::remove(dir + QLatin1Char('/') + name);
}

// Takes one archive through its whole life: storing, a failed encoding, pruning, deleting, a
// change of folder and the final wipe. Later steps depend on which of r1, r3 and r9 are still
// there, so the order cannot be changed.
TEST(AudioArchive, ArchivePruneDeleteAndSwitch)
{
    auto tools = std::make_shared<FakeAudioTools>();
    const QString base = testHome() + QStringLiteral("/archive-test");
    AudioArchive archive(base + QStringLiteral("/a/audio"), tools);
    const QString source = testHome() + QStringLiteral("/clip.wav");
    QFile s(source);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("RIFF");
    s.close();

    // The returned name is the record's id with the .m4a extension, without a folder, so a stored
    // reference does not depend on where the archive lies.
    EXPECT_EQ(archive.archiveAudio(source, QStringLiteral("r1")), QStringLiteral("r1.m4a"));
    EXPECT_EQ(tools->calls.last(), QStringLiteral("aac 32000"));
    tools->failure = QStringLiteral("boom");
    EXPECT_EQ(archive.archiveAudio(source, QStringLiteral("r2")), std::nullopt);
    // A failed encoding leaves no file behind that could pass for a recording.
    EXPECT_FALSE(QFileInfo::exists(archive.fileURL(QStringLiteral("r2.m4a"))));
    tools->failure.clear();
    ASSERT_TRUE(archive.archiveAudio(source, QStringLiteral("r3")));
    // A file the archive did not make. The prune must leave it, though no record refers to it.
    QFile other(archive.fileURL(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    ASSERT_TRUE(archive.archiveAudio(source, QStringLiteral("r9")));
    // r9's line names no file (the history could not decode it): its recording is still referenced.
    EXPECT_EQ(archive.pruneArchive(
                  { { QStringLiteral("r1"), QStringLiteral("r1.m4a") }, { QStringLiteral("r9"), std::nullopt } }),
        1);
    EXPECT_TRUE(QFileInfo::exists(archive.fileURL(QStringLiteral("r9.m4a"))));
    EXPECT_TRUE(QFileInfo::exists(archive.fileURL(QStringLiteral("r1.m4a"))));
    // The one file counted by the prune: r3 is missing from the list of records, whereas r9 is in
    // it by id.
    EXPECT_FALSE(QFileInfo::exists(archive.fileURL(QStringLiteral("r3.m4a"))));
    EXPECT_TRUE(QFileInfo::exists(archive.fileURL(QStringLiteral("notes.txt"))));

    QStringList deleted;
    QObject::connect(&archive, &AudioArchive::audioDeleted, [&](const QString& id) { deleted << id; });
    // Its file was pruned above. Deleting it still announces the id, so listeners can drop their
    // reference, while r4, which names no file, is not announced.
    const AudioArchive::RecordRef gone { QStringLiteral("r3"), QStringLiteral("r3.m4a") };
    EXPECT_EQ(archive.audioURL(gone), std::nullopt);
    archive.deleteAudio(gone);
    archive.deleteAudio({ QStringLiteral("r4"), std::nullopt });
    EXPECT_EQ(deleted, QStringList { QStringLiteral("r3") });

    // Changing the folder moves nothing: r1 cannot be found from the new one but still lies in the
    // old one.
    archive.setDirectory(base + QStringLiteral("/b/audio"));
    EXPECT_EQ(archive.audioURL({ QStringLiteral("r1"), QStringLiteral("r1.m4a") }), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/a/audio/r1.m4a")));
    tools->failure = QStringLiteral("");
    EXPECT_EQ(archive.decodeToWAV(source, testHome() + QStringLiteral("/out.wav")), std::nullopt);
    archive.setDirectory(base + QStringLiteral("/a/audio"));
    // Removes the folder itself, so notes.txt, which the prune had spared, goes with it.
    archive.deleteAll();
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/a/audio")));
}

// Built with a function instead of a fixed path, the archive works out its folder anew as it is
// used. The same object thus follows a change of account without being told, and one account's
// audio does not show up under another.
TEST(AudioArchive, FollowsTheSignedInAccount)
{
    auto& defaults = UserDefaults::standard();
    const QString userKey = SettingsKeys::authUserId.name();
    // The user id lives in the process-wide defaults, so the value found here is kept and put back
    // at the end.
    const auto signedIn = defaults.stringValue(userKey);
    auto tools = std::make_shared<FakeAudioTools>();
    AudioArchive archive([] { return QDir(userDataDirectory(UserDefaults::standard())).filePath(QStringLiteral("audio")); }, tools);
    const QString source = testHome() + QStringLiteral("/follow.wav");
    QFile s(source);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("RIFF");
    s.close();

    plantStoredValue(defaults, userKey, QStringLiteral("archive-first"));
    // Worked out while the first account is signed in and kept as plain text, so it still names
    // that folder after the switch.
    const QString first = userDataDirectory(UserDefaults::standard()) + QStringLiteral("/audio");
    ASSERT_TRUE(archive.archiveAudio(source, QStringLiteral("r1")));
    const AudioArchive::RecordRef r1 { QStringLiteral("r1"), QStringLiteral("r1.m4a") };
    EXPECT_EQ(archive.audioURL(r1), first + QStringLiteral("/r1.m4a"));

    // Another account: its own folder, where the first account's audio is not found.
    plantStoredValue(defaults, userKey, QStringLiteral("archive-second"));
    EXPECT_EQ(archive.directory(), userDataDirectory(UserDefaults::standard()) + QStringLiteral("/audio"));
    EXPECT_NE(archive.directory(), first);
    EXPECT_EQ(archive.audioURL(r1), std::nullopt);
    ASSERT_TRUE(archive.archiveAudio(source, QStringLiteral("r2")));
    EXPECT_TRUE(QFileInfo::exists(userDataDirectory(UserDefaults::standard()) + QStringLiteral("/audio/r2.m4a")));
    // The second account's recording must not land in the first account's folder.
    EXPECT_FALSE(QFileInfo::exists(first + QStringLiteral("/r2.m4a")));

    plantStoredValue(defaults, userKey, signedIn ? QVariant(*signedIn) : QVariant());
}

// The muter is used through static functions, with the saved state in memory and in a file, so the
// test first points it at a file of its own. The fake logs each write as name=value, which shows
// both which output was touched and in what order.
TEST(MusicMuter, MutesTheDefaultOutputAndRestoresThatSameOutput)
{
    auto outputs = std::make_shared<FakeOutputMute>();
    MusicMuter::setStateFilePath(testHome() + QStringLiteral("/mute-state.json"));
    outputs->outputs = { { QStringLiteral("speakers"), false }, { QStringLiteral("headset"), true } };
    outputs->defaultName = QStringLiteral("speakers");

    MusicMuter::muteOutputForDictation(*outputs); // setting off: nothing
    MusicMuter::restoreOutputMute(*outputs);
    EXPECT_TRUE(outputs->writes.isEmpty());

    // Muting is opt-in; from here on the calls take effect.
    writeSetting(UserDefaults::standard(), SettingsKeys::betaMuteMusic, true);
    MusicMuter::muteOutputForDictation(*outputs);
    // Saving again would store the speakers as already muted, and the restore would then leave
    // them silent.
    MusicMuter::muteOutputForDictation(*outputs); // a second start keeps the first saved value
    // The restore goes by the saved name, not by the current default, so speakers=0 is expected
    // and the headset is not touched.
    outputs->defaultName = QStringLiteral("headset"); // the user switched outputs meanwhile
    MusicMuter::restoreOutputMute(*outputs);
    MusicMuter::restoreOutputMute(*outputs); // at most once
    EXPECT_EQ(outputs->writes, (QStringList { QStringLiteral("speakers=1"), QStringLiteral("speakers=0") }));

    // An output already muted stays muted; an output without a mute switch is left alone.
    outputs->writes.clear();
    // The headset was muted before, so the restore writes back 1 and does not unmute what the user
    // had silenced.
    MusicMuter::muteOutputForDictation(*outputs);
    MusicMuter::restoreOutputMute(*outputs);
    EXPECT_EQ(outputs->writes, (QStringList { QStringLiteral("headset=1"), QStringLiteral("headset=1") }));
    outputs->writes.clear();
    // Not among the fake's outputs, so there is no mute value to save. Without a saved value
    // nothing is muted either, since it could not be put back.
    outputs->defaultName = QStringLiteral("hdmi");
    MusicMuter::muteOutputForDictation(*outputs);
    EXPECT_FALSE(MusicMuter::hasSavedState());
    EXPECT_TRUE(outputs->writes.isEmpty());
    UserDefaults::standard().removeAll();
}

// The state is written to disk when the output is muted, so that a process which never reaches its
// restore can still be undone. Skipping the normal restore here plays the part of the crash.
TEST(MusicMuter, ACrashDuringADictationIsUndoneAtTheNextLaunch)
{
    auto outputs = std::make_shared<FakeOutputMute>();
    const QString state = testHome() + QStringLiteral("/crash-state.json");
    MusicMuter::setStateFilePath(state);
    outputs->outputs = { { QStringLiteral("speakers"), false } };
    outputs->defaultName = QStringLiteral("speakers");
    writeSetting(UserDefaults::standard(), SettingsKeys::betaMuteMusic, true);
    MusicMuter::muteOutputForDictation(*outputs);
    EXPECT_TRUE(QFileInfo::exists(state));
    // Unmutes the speakers from the saved state and removes the file, so a later launch does not
    // repeat it.
    MusicMuter::restoreAfterCrash(*outputs); // as the next launch would
    EXPECT_EQ(outputs->outputs.value(QStringLiteral("speakers")), false);
    EXPECT_FALSE(QFileInfo::exists(state));
    MusicMuter::restoreOutputMute(*outputs); // the in-memory state of this process, cleared quietly
    UserDefaults::standard().removeAll();
}

// What a launch does with the state a run that ended during a dictation left: the file goes once the mute is put back
// or nothing is left to put back, and stays, with a log line, while the sound server cannot be reached, so the
// launch after it still unmutes the output.
TEST(MusicMuter, ALaunchKeepsTheSavedMuteUntilItCanPutItBack)
{
    // The ways a launch can find the sound server: a null facility in its place, one that is there
    // but gives no answer, and one that works.
    enum class Server { none, silent, answering };
    const QByteArray programsMute = R"({"output":"speakers","wasMuted":false})";
    const struct {
        const char* name;
        QByteArray state;
        Server server;
        bool speakersMutedAfter;
        QStringList writes;
        // Whether the file outlives the launch. It also decides if the log line is expected and if
        // a second launch is played.
        bool kept;
    } rows[] = {
        { "the program's own mute is undone", programsMute, Server::answering, false, { "speakers=0" }, false },
        { "a mute the user had made stays", R"({"output":"speakers","wasMuted":true})", Server::answering, true,
            { "speakers=1" }, false },
        { "an output that is gone leaves nothing to undo", R"({"output":"headset","wasMuted":false})",
            Server::answering, true, {}, false },
        { "a state that cannot be read is dropped", "{not json", Server::answering, true, {}, false },
        { "without a sound server the state waits", programsMute, Server::none, true, {}, true },
        { "a server that does not answer leaves it too", programsMute, Server::silent, true, {}, true },
    };
    const QString state = testHome() + QStringLiteral("/launch-mute-state.json");
    MusicMuter::setStateFilePath(state);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Writes the state afresh, since the previous row may have consumed it.
        ASSERT_TRUE(writeFileAtomically(state, row.state));
        auto outputs = std::make_shared<FakeOutputMute>();
        // The speakers start muted in each row, as an interrupted dictation would leave them, so
        // false afterwards means that the launch undid it.
        outputs->outputs = { { QStringLiteral("speakers"), true } };
        outputs->defaultName = QStringLiteral("speakers");
        outputs->answering = row.server == Server::answering;
        const std::shared_ptr<OutputMute> atLaunch = row.server == Server::none ? OutputMute::makeNull() : outputs;
        // Set just before the call, so lines logged by earlier rows are not counted.
        const LogMark mark;
        MusicMuter::restoreAfterCrash(*atLaunch);
        EXPECT_EQ(outputs->outputs.value(QStringLiteral("speakers")), row.speakersMutedAfter);
        EXPECT_EQ(outputs->writes, row.writes);
        EXPECT_EQ(QFileInfo::exists(state), row.kept);
        EXPECT_EQ(mark.linesWith(QStringLiteral("stato tenuto per il prossimo avvio")).size(), row.kept ? 1 : 0);
        if (!row.kept)
            continue;
        // The next launch reaches the server and puts the output back.
        outputs->answering = true;
        MusicMuter::restoreAfterCrash(*outputs);
        // The first launch wrote nothing, so this single entry comes from the second one.
        EXPECT_EQ(outputs->writes, QStringList { QStringLiteral("speakers=0") });
        EXPECT_FALSE(QFileInfo::exists(state));
    }
}

// The system reports its default input by uid, and the shown name is found by looking that uid up
// in the device list. With no default reported, a fixed label stands in.
TEST(AudioDevicesNames, DefaultInputName)
{
    class Devices final : public AudioDeviceList {
    public:
        bool isAvailable() const override { return true; }
        QString unavailableReason() const override { return {}; }
        QList<Device> inputDevices() override { return { { 1, QStringLiteral("mic-a"), QStringLiteral("Mic A") } }; }
        std::optional<QString> defaultInputUid() override { return uid; }
        bool setDefaultInput(const QString&) override { return true; }
        // Empty until the test sets it, which makes the first check the case without a default
        // input.
        std::optional<QString> uid;
    };
    Devices devices;
    EXPECT_EQ(AudioDevices::defaultInputName(devices), QStringLiteral("Built-in mic (recommended)"));
    devices.uid = QStringLiteral("mic-a");
    EXPECT_EQ(AudioDevices::defaultInputName(devices), QStringLiteral("Mic A"));
}
