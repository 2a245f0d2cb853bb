/*
 * Runs whole dictations through DictationPipeline with a fake host, which notes the events shown
 * to the user, and a fake world, which supplies the services and notes calls, typed text,
 * clipboard and history. An ordinary run converts and recognises the clip, cleans and transforms
 * the text, types it and then records it; the tests change a condition and check how far the run
 * gets and where the text and the audio end up. Settings and the memory of the previous dictation
 * outlive a run, so they are reset where they could disturb another. The decisions about
 * streaming, doubtful answers and the separating space are also tested alone.
 */
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "dictation/pipeline/DictationPipeline.h"

#include "PipelineFakes.h"
#include "dictation/pipeline/DictationReprocessor.h"
#include "dictation/pipeline/RecentContext.h"
#include "dictation/pipeline/SeparatingSpace.h"
#include "dictation/pipeline/TranscriptTransforms.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/TestEnvironment.h"
#include "support/PlantedDefaults.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <iterator>
#include <span>
#include <vector>

namespace {

// Members are destroyed in reverse order, so the world goes before the temporary folder in which
// it makes its clips.
class DictationPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This state belongs to the whole process. A previous dictation left over from another
        // test could put a space before the first text typed here.
        RecentContext::reset();
        SeparatingSpace::reset();
        world.folder = dir.path();
        // Without a typing speed a run does not stream, so cleaning first and typing afterwards is
        // what a test gets unless it writes a speed itself.
        removeSetting(UserDefaults::standard(), SettingsKeys::typingSpeed);
    }

    PipelineRun runFor(const QString& clip)
    {
        PipelineRun run;
        run.clip = clip;
        // The run belongs to capture 1. A test that gives the host a higher token turns it into a
        // late run.
        run.token = 1;
        run.target = QStringLiteral("org.gnome.TextEditor");
        run.duration = 2.5;
        run.releasedAt = QDateTime(QDate(2025, 3, 14), QTime(9, 0, 9));
        return run;
    }

    // Makes a new pipeline for each run, so whatever carries over from one dictation to the next
    // is kept outside it. The main queue is drained before returning, so that work the run posted
    // there is done when the test looks.
    void runOnce(const PipelineRun& run)
    {
        DictationPipeline pipeline(&host, &host, world.services(), UserDefaults::standard());
        pipeline.run(run);
        drainMainQueue();
    }

    QTemporaryDir dir;
    FakePipelineHost host;
    FakePipelineWorld world;
};

TEST_F(DictationPipelineTest, OrdinaryRunCleansRecordsAndTypesInOrder)
{
    const QString clip = world.makeClip();
    runOnce(runFor(clip));

    // Dedup, commands and homophones work on the recognised text, before the cleanup; corrections,
    // adapt and snippets work on its answer. A step moved across that line would see other words.
    // The email, tone and caret steps are not called for this run; the mail test below shows their
    // place.
    EXPECT_EQ(world.calls,
        (QStringList {QStringLiteral("convert"), QStringLiteral("transcribe"), QStringLiteral("dedup"),
            QStringLiteral("commands"), QStringLiteral("homophones"), QStringLiteral("clean"),
            QStringLiteral("corrections"), QStringLiteral("adapt"), QStringLiteral("snippets"), QStringLiteral("type")}));
    // The words are counted in the recognised text: four, although the typed text has a fifth,
    // (pulito). The count event comes last and carries the text as it was delivered.
    EXPECT_EQ(host.events,
        (QStringList {QStringLiteral("state cleaning"), QStringLiteral("words 4"), QStringLiteral("state typing"),
            QStringLiteral("overlay"), QStringLiteral("state idle"),
            QStringLiteral("count ciao mondo come stai (pulito)")}));
    EXPECT_EQ(world.typed, QStringList {QStringLiteral("ciao mondo come stai (pulito)")});
    ASSERT_EQ(world.history.size(), 1u);
    const TranscriptionRecord& record = world.history.front();
    // raw keeps what was recognised and finalText what was delivered, so a comparison of the two
    // stays possible later.
    EXPECT_EQ(record.raw, QStringLiteral("ciao mondo come stai"));
    EXPECT_EQ(record.finalText, QStringLiteral("ciao mondo come stai (pulito)"));
    EXPECT_EQ(record.targetBundleID, QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(record.durationSeconds, 2.5);
    EXPECT_EQ(record.audioFile, record.id + QStringLiteral(".m4a"));
    EXPECT_EQ(world.statsRecorded, 1);
    // Once the archive has the audio, neither the clip nor the WAV made from it may stay behind.
    EXPECT_FALSE(QFile::exists(clip));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("quenvale-clip.wav"))));
}

// The user waits for the text, not for the history or the audio's encoding: the text is typed first, and the
// recording runs off the pipeline queue, so the run (and the next dictation) never waits for the encoder.
TEST_F(DictationPipelineTest, TheTextIsTypedBeforeTheDictationIsRecorded)
{
    // Holds the encoder back until the run has returned. If encoding were part of the run, nobody
    // could release it: the wait would then last to its deadline and set encoderWaitedOut, so the
    // test fails instead of hanging.
    std::promise<void> encoderMayFinish;
    std::shared_future<void> mayFinish = encoderMayFinish.get_future().share();
    // Atomic, because the archive writes these from the recording's thread while the test's thread
    // owns them.
    std::atomic<bool> encoderWaitedOut { false };
    std::atomic<bool> onRunThread { false };
    const std::thread::id runThread = std::this_thread::get_id();
    world.archive = [&](const QString&, const QString& id) -> std::optional<QString> {
        onRunThread = std::this_thread::get_id() == runThread;
        encoderWaitedOut = mayFinish.wait_for(peerDeadline) == std::future_status::timeout;
        return id + QStringLiteral(".m4a");
    };
    QStringList typedBeforeRecording;
    const QString clip = world.makeClip();
    {
        DictationPipeline pipeline(&host, &host, world.services(), UserDefaults::standard());
        pipeline.run(runFor(clip));
        // Copied while the encoder is still held, so it shows what had been typed before the
        // recording could end.
        typedBeforeRecording = world.typed;
        EXPECT_TRUE(world.history.empty()) << "recorded before the run returned";
        encoderMayFinish.set_value();
        // The recording first, the main queue second: an earlier drain would miss whatever the
        // recording posts there at its end.
        pipeline.waitForRecording();
        drainMainQueue();
    }
    EXPECT_EQ(typedBeforeRecording, QStringList { QStringLiteral("ciao mondo come stai (pulito)") });
    EXPECT_FALSE(encoderWaitedOut) << "the run waited for the encoder";
    EXPECT_FALSE(onRunThread);
    ASSERT_EQ(world.history.size(), 1u);
    EXPECT_EQ(world.history.front().audioFile, world.history.front().id + QStringLiteral(".m4a"));
    EXPECT_EQ(world.statsRecorded, 1);
    EXPECT_FALSE(QFile::exists(clip));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("quenvale-clip.wav"))));
}

// Two dictations into a target whose caret cannot be read (a terminal): the second starts with a space, so
// the words do not run together; not into another application, nor where the caret was read, nor much later.
TEST_F(DictationPipelineTest, ASecondDictationWhereTheCaretIsUnknownStartsWithASpace)
{
    // The first run has no dictation before it. The second follows 30 s later in the same target
    // and is the only one that gets a space. The third goes to another application, and the fourth
    // returns to the editor, with the terminal as the previous target and the time window passed.
    runOnce(runFor(world.makeClip()));
    world.clock = world.clock.addSecs(30);
    runOnce(runFor(world.makeClip()));
    PipelineRun elsewhere = runFor(world.makeClip());
    elsewhere.target = QStringLiteral("org.gnome.Terminal");
    runOnce(elsewhere);
    world.clock = world.clock.addSecs(SeparatingSpace::windowSeconds + 1);
    runOnce(runFor(world.makeClip()));
    const QString text = QStringLiteral("ciao mondo come stai (pulito)");
    EXPECT_EQ(world.typed, (QStringList { text, QLatin1Char(' ') + text, text, text }));
    // The history keeps the words as they were said.
    ASSERT_EQ(world.history.size(), 4u);
    EXPECT_EQ(world.history[1].finalText, text);
}

// The delivery's window decides: a new window of the same application (the first one closed) gets the words
// without a space, and a second dictation into it gets its space again.
TEST_F(DictationPipelineTest, ANewWindowOfTheSameApplicationGetsNoLeadingSpace)
{
    // The application is the same in all three runs, so only the window id can make the
    // difference. The second run replaces the remembered window, which is why the third, 30 s
    // later in that same window, gets its space.
    world.window = 0x1200001;
    runOnce(runFor(world.makeClip()));
    world.clock = world.clock.addSecs(30);
    world.window = 0x1400001;
    runOnce(runFor(world.makeClip()));
    world.clock = world.clock.addSecs(30);
    runOnce(runFor(world.makeClip()));
    const QString text = QStringLiteral("ciao mondo come stai (pulito)");
    EXPECT_EQ(world.typed, (QStringList { text, text, QLatin1Char(' ') + text }));
}

TEST(SeparatingSpaceRule, OnlyWhereTheWordsWouldRunTogether)
{
    const QDateTime at(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());
    const std::optional<QString> term = QStringLiteral("org.gnome.Terminal");
    // The base for the cases: a dictation that ended in a letter, in the terminal, at nine. Most
    // cases change one circumstance of it.
    const SeparatingSpace::Previous before { term, at, QStringLiteral("today") };
    struct Case {
        const char* name;
        QString text;
        std::optional<SeparatingSpace::Previous> previous;
        std::optional<QString> target;
        qint64 secondsLater;
        bool caretKnown;
        QString expected;
    };
    // The space is added only when nothing speaks against it. The time limit is exclusive, so
    // exactly windowSeconds later is already too late, and a negative distance from a clock set
    // back gets no space either. White space on either side of the join, or punctuation at the
    // start of the new text, already keeps the words apart or belongs to the word before.
    const std::vector<Case> cases = {
        { "same target soon after", QStringLiteral("the quick"), before, term, 20, false, QStringLiteral(" the quick") },
        { "the caret was read", QStringLiteral("the quick"), before, term, 20, true, QStringLiteral("the quick") },
        { "another target", QStringLiteral("the quick"), before, QStringLiteral("code"), 20, false,
            QStringLiteral("the quick") },
        { "minutes later", QStringLiteral("the quick"), before, term, SeparatingSpace::windowSeconds, false,
            QStringLiteral("the quick") },
        { "no dictation before", QStringLiteral("the quick"), std::nullopt, term, 20, false, QStringLiteral("the quick") },
        { "the previous ended with a space", QStringLiteral("the quick"),
            SeparatingSpace::Previous { term, at, QStringLiteral("today ") }, term, 20, false, QStringLiteral("the quick") },
        { "the previous ended with a new line", QStringLiteral("the quick"),
            SeparatingSpace::Previous { term, at, QStringLiteral("today\n") }, term, 20, false, QStringLiteral("the quick") },
        { "the text starts with punctuation", QStringLiteral(", then"), before, term, 20, false, QStringLiteral(", then") },
        { "the text starts with a space", QStringLiteral(" the"), before, term, 20, false, QStringLiteral(" the") },
        { "a clock that went back", QStringLiteral("the"), before, term, -5, false, QStringLiteral("the") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is passed as unknown, which leaves the decision to the application's name.
        EXPECT_EQ(SeparatingSpace::apply(
                      c.text, c.previous, c.target, std::nullopt, at.addSecs(c.secondsLater), c.caretKnown),
            c.expected);
    }
}

// The space follows the window: a new window of the same application (the first one closed) starts anew.
TEST(SeparatingSpaceRule, FollowsTheWindowWhereItIsKnown)
{
    const QDateTime at(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());
    const std::optional<QString> term = QStringLiteral("xterm");
    struct Case {
        const char* name;
        std::optional<quint64> previousWindow;
        std::optional<quint64> window;
        QString expected;
    };
    // Only two known and different windows stop the space. If either is unknown, the application's
    // name decides as before, so a desktop that gives no window ids still gets its spaces.
    const std::vector<Case> cases = {
        { "the same window", 0x1200001, 0x1200001, QStringLiteral(" the quick") },
        { "a new window of the same application", 0x1200001, 0x1400001, QStringLiteral("the quick") },
        { "the window before unknown", std::nullopt, 0x1400001, QStringLiteral(" the quick") },
        { "this window unknown", 0x1200001, std::nullopt, QStringLiteral(" the quick") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeparatingSpace::Previous before { term, at, QStringLiteral("today"), c.previousWindow };
        EXPECT_EQ(SeparatingSpace::apply(QStringLiteral("the quick"), before, term, c.window, at.addSecs(20), false),
            c.expected);
    }
}

// The session is queued for sync at once unless an edit watch will report what the user did with the text.
TEST_F(DictationPipelineTest, SessionSyncIsQueuedNowWhenNoEditWatchWillQueueIt)
{
    struct Row {
        const char* name;
        bool reward;
        bool watch;
        bool shareWords;
        int queuedNow;
        int watched;
    };
    // A watch needs both the reward setting and a watch service. Sharing decides whether the
    // session is queued at all: with sharing off an edit watch still runs, but nothing is queued
    // now or when it ends. With sharing on, the session is queued exactly once, either now or by
    // the watch.
    const Row rows[] = {
        { "reward capture on, no edit watch", true, false, true, 1, 0 },
        { "reward capture off", false, true, true, 1, 0 },
        { "edit watch queues it later", true, true, true, 0, 1 },
        { "sharing off", true, false, false, 0, 0 },
        { "sharing off with an edit watch", true, true, false, 0, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeSetting(UserDefaults::standard(), SettingsKeys::rewardCaptureEnabled, row.reward);
        writeSetting(UserDefaults::standard(), SettingsKeys::shareWordsEnabled, row.shareWords);
        QStringList queued;
        int watched = 0;
        // Takes over the callback that the pipeline gives to the watch, so that the test can end
        // the watch itself after the run.
        PipelineServices::WatchEnded ended;
        world.sync = [&queued](const QString& raw, const QString& finalText,
                                   const std::optional<QString>& target, const std::optional<QString>& corrected,
                                   std::optional<double> editRatio) {
            queued.append(raw + QStringLiteral(" | ") + finalText + QStringLiteral(" | ") + target.value_or(QString())
                + QStringLiteral(" | ") + corrected.value_or(QStringLiteral("-")) + QStringLiteral(" | ")
                + (editRatio ? QString::number(*editRatio) : QStringLiteral("-")));
        };
        // Without an edit watch the service is null, not a function that does nothing; a function
        // here would make the run rely on a report that never comes.
        world.watch = nullptr;
        if (row.watch)
            world.watch = [&watched, &ended](const QString&, const QString&,
                                              const std::optional<QString>&, const QString&, bool,
                                              PipelineServices::WatchEnded whenEnded) {
                ++watched;
                ended = std::move(whenEnded);
            };
        DictationPipeline pipeline(&host, &host, world.services(), UserDefaults::standard());
        pipeline.run(runFor(world.makeClip()));
        drainMainQueue();
        EXPECT_EQ(queued.size(), row.queuedNow);
        if (row.queuedNow) {
            // The two dashes stand for the corrected text and the edit ratio, which are absent
            // because nobody watched the edits.
            EXPECT_EQ(queued.first(),
                QStringLiteral("ciao mondo come stai | ciao mondo come stai (pulito) | org.gnome.TextEditor | - | -"));
        }
        EXPECT_EQ(watched, row.watched);
        // The watch's end queues the session with what it saw, only when sharing is on.
        EXPECT_EQ(bool(ended), row.watch && row.reward && row.shareWords);
        if (ended) {
            ended(QStringLiteral("ciao mondo"), 0.25);
            // When a watch was handed this callback, queuedNow is 0, so the entry from its end is
            // the first one. value() gives an empty string if nothing was queued, so the check
            // fails without reading past the list.
            EXPECT_EQ(queued.value(row.queuedNow),
                QStringLiteral("ciao mondo come stai | ciao mondo come stai (pulito) | org.gnome.TextEditor | ciao "
                               "mondo | 0.25"));
        }
    }
    // SetUp removes only the typing speed, so these two settings would otherwise reach the tests
    // that follow.
    removeSetting(UserDefaults::standard(), SettingsKeys::rewardCaptureEnabled);
    removeSetting(UserDefaults::standard(), SettingsKeys::shareWordsEnabled);
}

TEST_F(DictationPipelineTest, EarlyEndsTellTheUserAndRecordNothing)
{
    struct Row {
        const char* name;
        RecognitionResult recognition;
        QStringList events;
        QStringList clipboard;
        QString conversionError;
    };
    // One character more than the 6000 that still go on.
    const QString longText(6001, u'a');
    // Silence and the marker [BLANK_AUDIO] are the same to the user: both say that nothing was
    // heard. The long text is handed over whole on the clipboard. No row shows the cleaning state,
    // since the runs end before the cleanup begins.
    const Row rows[] = {
        {"nothing heard", RecognitionResult::success(QString()),
            {QStringLiteral("state idle"), QStringLiteral("overlay"),
                QStringLiteral("error Non ho sentito nulla — controlla il microfono nel menu")},
            {}, {}},
        {"artefact", RecognitionResult::success(QStringLiteral("[BLANK_AUDIO]")),
            {QStringLiteral("state idle"), QStringLiteral("overlay"),
                QStringLiteral("error Non ho sentito nulla — controlla il microfono nel menu")},
            {}, {}},
        {"abnormally long", RecognitionResult::success(longText),
            {QStringLiteral("state idle"), QStringLiteral("overlay"),
                QStringLiteral("error Pulizia interrotta — testo integrale negli appunti (Ctrl+V)")},
            {longText}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.events.clear();
        world.clipboard.clear();
        world.typed.clear();
        SeparatingSpace::reset(); // each row is a first dictation
        world.history.clear();
        world.recognition = row.recognition;
        world.conversionError = row.conversionError;
        const QString clip = world.makeClip();
        runOnce(runFor(clip));
        EXPECT_EQ(host.events, row.events);
        EXPECT_EQ(world.clipboard, row.clipboard);
        EXPECT_TRUE(world.typed.isEmpty());
        EXPECT_TRUE(world.history.empty());
        // Recognition itself worked in these rows, so there is nothing to try again and the audio
        // goes too, unlike after a failed recognition.
        EXPECT_FALSE(QFile::exists(clip));
        EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("quenvale-clip.wav"))));
    }
}

// A dictation typed while the disk refuses its audio: the record lands without it, the recording waits in the
// temporary folder (and in memory), and once the archive takes it the record names its audio and the
// recording goes.
TEST_F(DictationPipelineTest, AnAudioTheArchiveRefusesWaitsAndTheRecordNamesItOnceArchived)
{
    // Atomic: the registry's own timed retry may call the archive from its queue at any moment.
    std::atomic<bool> archiveWorks = false;
    std::atomic<int> attempts = 0;
    // An empty optional is how the archive says that the audio could not be stored; otherwise it
    // returns the name of the file.
    world.archive = [&](const QString&, const QString& id) -> std::optional<QString> {
        ++attempts;
        if (!archiveWorks)
            return std::nullopt;
        return id + QStringLiteral(".m4a");
    };
    const QString wav = QDir(dir.path()).filePath(QStringLiteral("quenvale-clip.wav"));
    const QString clip = world.makeClip();
    DictationPipeline pipeline(&host, &host, world.services(), UserDefaults::standard());
    pipeline.run(runFor(clip));
    pipeline.waitForRecording();
    drainMainQueue();
    EXPECT_EQ(world.typed, QStringList { QStringLiteral("ciao mondo come stai (pulito)") });
    ASSERT_EQ(world.history.size(), 1u);
    // The record must not name a file that does not exist yet.
    EXPECT_EQ(world.history.front().audioFile, std::nullopt);
    // The clip can go at once, because the WAV made from it carries the speech until the archive
    // takes it.
    EXPECT_FALSE(QFile::exists(clip));
    EXPECT_TRUE(QFile::exists(wav)) << "the recording the archive refused was thrown away";
    EXPECT_GE(attempts, 1);

    // Still refused: nothing changes. Then the disk takes it.
    EXPECT_FALSE(UnsavedWrites::shared().retryNow());
    EXPECT_TRUE(QFile::exists(wav));
    archiveWorks = true;
    // The answer tells whether the waiting audio could be stored: false above while the archive
    // refused, true now.
    EXPECT_TRUE(UnsavedWrites::shared().retryNow());
    // At least these three; the timed retry may have added its own.
    EXPECT_GE(attempts, 3);
    // The record written earlier is completed afterwards; it had no audio name until the retry
    // succeeded.
    EXPECT_EQ(world.history.front().audioFile, world.history.front().id + QStringLiteral(".m4a"));
    EXPECT_FALSE(QFile::exists(wav));
}

// The speech of a failed recognition is kept in the history with its audio and no text, for a retry from
// there, whether or not the history keeps the audio of dictations; an archive the disk refuses keeps the
// recording until it can be archived. Without a history it goes, and the message says only why.
TEST_F(DictationPipelineTest, FailedRecognitionKeepsTheAudioInTheHistoryForARetry)
{
    // The user reads the cause in the interface language; the engine's words are in the log.
    const QString kept = QStringLiteral("failed Il riconoscimento vocale non risponde — audio salvato nella "
                                        "cronologia: «Ritrascrivi» per riprovare");
    const QString waiting = QStringLiteral("failed Il riconoscimento vocale non risponde — audio tenuto finché il "
                                           "disco lo permette, poi salvato nella cronologia");
    const QString lost = QStringLiteral("failed Il riconoscimento vocale non risponde");
    // What becomes of the speech: stored at once, held until the disk takes it, or gone because
    // there is no history to keep it in.
    enum class Outcome { archived, waiting, lost };
    struct Row {
        const char* name;
        const char* key;
        QVariant value;
        bool archiveWorks;
        Outcome outcome;
    };
    // Only a history that is off, or no local data at all, loses the audio. The choice not to keep
    // the audio of dictations does not apply here, since without a text the audio is all that a
    // retry can start from.
    const Row rows[] = {
        {"history with audio", nullptr, {}, true, Outcome::archived},
        {"history off", "historyEnabled", false, true, Outcome::lost},
        {"no local data", "localDataStorage", QStringLiteral("none"), true, Outcome::lost},
        {"audio of dictations not kept", "keepDictationAudio", false, true, Outcome::archived},
        {"archiving fails", nullptr, {}, false, Outcome::waiting},
    };
    const QString wavPath = QDir(dir.path()).filePath(QStringLiteral("quenvale-clip.wav"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.events.clear();
        world.history.clear();
        world.typed.clear();
        world.recognition = RecognitionResult::failure(EngineError::serverDown());
        // Guarded: the registry's own timed retry may call the archive from its queue at any moment.
        std::mutex archivedMutex;
        QStringList archivedNames;
        // Returns a copy made under the lock, so the checks never read the list while a retry is
        // adding to it.
        const auto archived = [&] {
            std::lock_guard lock(archivedMutex);
            return archivedNames;
        };
        std::atomic<bool> archiveWorks = row.archiveWorks;
        world.archive = [&](const QString& wav, const QString& id) -> std::optional<QString> {
            {
                // The lock covers the list only; archiveWorks is atomic, so it is read outside.
                std::lock_guard lock(archivedMutex);
                archivedNames.append(QFileInfo(wav).fileName());
            }
            if (!archiveWorks)
                return std::nullopt;
            return id + QStringLiteral(".m4a");
        };
        // The value has to be stored before the run reads it and is removed right after, so that
        // the next row starts from the defaults.
        if (row.key)
            plantStoredValue(UserDefaults::standard(), QString::fromLatin1(row.key), row.value);
        const QString clip = world.makeClip();
        DictationPipeline pipeline(&host, &host, world.services(), UserDefaults::standard());
        // The message says whether the archive took the audio, so on this path the archive is
        // asked before the user is told. That is why run and a drained queue are enough here,
        // without waitForRecording.
        pipeline.run(runFor(clip));
        drainMainQueue();
        if (row.key)
            removeStoredValue(UserDefaults::standard(), QString::fromLatin1(row.key));

        const QString message = row.outcome == Outcome::archived ? kept : row.outcome == Outcome::waiting ? waiting : lost;
        // The cleaning state never appears, and the message comes after idle and the overlay.
        EXPECT_EQ(host.events, QStringList({QStringLiteral("state idle"), QStringLiteral("overlay"), message}));
        EXPECT_TRUE(world.typed.isEmpty());
        EXPECT_FALSE(QFile::exists(clip));
        // The archive holds the copy; a recording it refused waits as its WAV.
        EXPECT_EQ(QFile::exists(wavPath), row.outcome == Outcome::waiting);
        // Without a history there is no record to examine, so the row ends here.
        if (row.outcome == Outcome::lost) {
            EXPECT_TRUE(world.history.empty());
            continue;
        }
        // A refused recording may be tried again by the timed retry before the test retries it.
        if (row.outcome == Outcome::archived)
            EXPECT_EQ(archived(), QStringList({QStringLiteral("quenvale-clip.wav")}));
        else
            EXPECT_EQ(archived().value(0), QStringLiteral("quenvale-clip.wav"));
        ASSERT_EQ(world.history.size(), 1u);
        const TranscriptionRecord& record = world.history.front();
        // The empty texts go with a record that was never transcribed. Target, duration and audio
        // are kept, and the title tells the user that it can be tried again.
        EXPECT_TRUE(record.raw.isEmpty());
        EXPECT_TRUE(record.finalText.isEmpty());
        EXPECT_EQ(record.targetBundleID, QStringLiteral("org.gnome.TextEditor"));
        EXPECT_EQ(record.durationSeconds, 2.5);
        EXPECT_EQ(record.displayTitle(), QStringLiteral("Non trascritta — «Ritrascrivi» per riprovare"));
        EXPECT_TRUE(DictationReprocessor::isUntranscribed(record));
        // A dictation that gave no words does not count in the statistics.
        EXPECT_EQ(world.statsRecorded, 0);
        if (row.outcome == Outcome::waiting) {
            EXPECT_EQ(record.audioFile, std::nullopt);
            // The temporary folder lost the file too: the bytes kept in memory come back for the archive.
            ASSERT_TRUE(QFile::remove(wavPath));
            archiveWorks = true;
            EXPECT_TRUE(UnsavedWrites::shared().retryNow());
            // At least once more: the registry's own timed retry may also have tried while the archive refused.
            EXPECT_GE(archived().size(), 2);
            EXPECT_FALSE(QFile::exists(wavPath)) << "the archived recording stayed in the temporary folder";
        }
        // Both ways meet here: audio stored at once and audio that had to wait end with a record
        // that names its file.
        EXPECT_EQ(world.history.front().audioFile, world.history.front().id + QStringLiteral(".m4a"));
    }
}

// A clip that cannot be converted is still the user's speech: it goes into the history for a retry as the clip
// itself, or waits for a disk that refuses it, and the message says where it is.
TEST_F(DictationPipelineTest, AFailedConversionKeepsTheClipInTheHistoryForARetry)
{
    // The conversion's message reaches the user as it came, and the place of the audio is added
    // behind it.
    const QString failure = QStringLiteral("failed conversione audio fallita: file non leggibile");
    for (const bool refused : { false, true }) {
        SCOPED_TRACE(refused ? "the archive refuses it" : "archived");
        // Atomic and guarded: the registry's own timed retry may call the archive from its queue at any moment.
        std::atomic<bool> archiveWorks = !refused;
        host.events.clear();
        world.history.clear();
        world.conversionError = QStringLiteral("conversione audio fallita: file non leggibile");
        std::mutex archivedMutex;
        QStringList archivedNames;
        const auto archived = [&] {
            std::lock_guard lock(archivedMutex);
            return archivedNames;
        };
        world.archive = [&](const QString& audio, const QString& id) -> std::optional<QString> {
            {
                std::lock_guard lock(archivedMutex);
                // The file name shows what was handed to the archive: the clip itself, since no
                // WAV came out of the conversion.
                archivedNames.append(QFileInfo(audio).fileName());
            }
            return archiveWorks ? std::optional(id + QStringLiteral(".m4a")) : std::nullopt;
        };
        const QString clip = world.makeClip();
        DictationPipeline pipeline(&host, &host, world.services(), UserDefaults::standard());
        pipeline.run(runFor(clip));
        drainMainQueue();
        EXPECT_EQ(host.events,
            QStringList({ QStringLiteral("state idle"), QStringLiteral("overlay"),
                failure
                    + (archiveWorks ? QStringLiteral(" — audio salvato nella cronologia: «Ritrascrivi» per riprovare")
                                    : QStringLiteral(" — audio tenuto finché il disco lo permette, poi salvato nella "
                                                     "cronologia")) }));
        // A refused clip may be tried again by the timed retry before the test retries it.
        if (refused)
            EXPECT_EQ(archived().value(0), QFileInfo(clip).fileName());
        else
            EXPECT_EQ(archived(), QStringList { QFileInfo(clip).fileName() });
        ASSERT_EQ(world.history.size(), 1u);
        EXPECT_TRUE(DictationReprocessor::isUntranscribed(world.history.front()));
        EXPECT_EQ(world.history.front().audioFile,
            archiveWorks ? std::optional(world.history.front().id + QStringLiteral(".m4a")) : std::nullopt);
        // The archive holds the copy; a clip it refused waits where it is until it takes it.
        EXPECT_EQ(QFile::exists(clip), !archiveWorks);
        if (refused) {
            // From here on the archive accepts, so the retry stores the clip, completes the record
            // and only then may the clip go.
            archiveWorks = true;
            EXPECT_TRUE(UnsavedWrites::shared().retryNow());
            EXPECT_EQ(world.history.front().audioFile, world.history.front().id + QStringLiteral(".m4a"));
            EXPECT_FALSE(QFile::exists(clip));
        }
    }
    world.conversionError.clear();
}

// The transforms are not meant for texts this long: the length rule stops the run before they see it,
// and still catches a text that they lengthen past the limit.
TEST_F(DictationPipelineTest, TheLengthRuleComesBeforeTheTransforms)
{
    world.recognition = RecognitionResult::success(QString(6001, u'a'));
    runOnce(runFor(world.makeClip()));
    // The run stops after dedup: none of the later transforms is called, nor the cleaner, and the
    // clipboard gets the text as it was recognised.
    EXPECT_EQ(world.calls, (QStringList {QStringLiteral("convert"), QStringLiteral("transcribe"), QStringLiteral("dedup")}));
    EXPECT_EQ(world.clipboard, QStringList {QString(6001, u'a')});

    world.calls.clear();
    world.clipboard.clear();
    // Exactly 6000 characters pass the first check. The homophone step then adds one, and the
    // resulting 6001 have to be caught by a second check before typing.
    world.recognition = RecognitionResult::success(QString(6000, u'a'));
    auto services = world.services();
    // Changes the homophone step alone and inherits the other steps of the fake, so the added
    // character is the only difference.
    struct Marking final : FakePipelineWorld::Transforms {
        using Transforms::Transforms;
        QString resolveHomophones(const QString& t) const override { return t + QLatin1Char('!'); }
    };
    services.transforms = std::make_shared<Marking>(world);
    DictationPipeline pipeline(&host, &host, services, UserDefaults::standard());
    pipeline.run(runFor(world.makeClip()));
    drainMainQueue();
    // The mark at the end shows that the clipboard gets the text as the transforms left it, not
    // the transcript from before them.
    EXPECT_EQ(world.clipboard, QStringList {QString(6000, u'a') + QLatin1Char('!')});
    EXPECT_TRUE(world.typed.isEmpty());
}

TEST_F(DictationPipelineTest, SixThousandCharactersStillGoOn)
{
    // The limit is inclusive: 6000 characters go on, 6001 do not.
    world.recognition = RecognitionResult::success(QString(6000, u'a'));
    // Returns the text unchanged, so it stays at the limit; the usual answer would be longer by
    // (pulito).
    world.cleaner = [](const QString& t) { return t; };
    runOnce(runFor(world.makeClip()));
    EXPECT_TRUE(world.clipboard.isEmpty());
    EXPECT_EQ(world.typed.size(), 1);
}

// The clipboard message names the keys that paste in the target: a terminal pastes with Ctrl+Shift+V.
TEST_F(DictationPipelineTest, TheClipboardMessageNamesTheTargetsPasteKeys)
{
    const struct {
        const char* target;
        const char* keys;
    } rows[] = {
        { "org.gnome.TextEditor", "Ctrl+V" },
        { "org.gnome.Terminal", "Ctrl+Shift+V" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        host.events.clear();
        // The refusal is only the occasion: it makes the run leave the text on the clipboard and
        // tell the user how to paste it.
        world.block = Injector::Block::secureInput();
        PipelineRun run = runFor(world.makeClip());
        run.target = QString::fromLatin1(row.target);
        runOnce(run);
        EXPECT_TRUE(host.events.contains(QStringLiteral("error Campo protetto (Secure Input) — testo negli appunti (")
            + QLatin1String(row.keys) + QStringLiteral(")")))
            << host.events.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(DictationPipelineTest, RefusedTypingLeavesTheTextOnTheClipboardButRecordsIt)
{
    struct Row {
        const char* name;
        Injector::Block block;
        QString message;
    };
    // The kind of block chooses the sentence. The names a and b and the reason Wayland, carried
    // inside the blocks, do not show up in it.
    const Row rows[] = {
        {"app changed", Injector::Block::appChanged(QStringLiteral("a"), QStringLiteral("b")),
            QStringLiteral("error L'app è cambiata durante la dettatura — testo negli appunti (Ctrl+V)")},
        {"secure input", Injector::Block::secureInput(),
            QStringLiteral("error Campo protetto (Secure Input) — testo negli appunti (Ctrl+V)")},
        {"cannot type", Injector::Block::cannotType(QStringLiteral("Wayland")),
            QStringLiteral("error Non riesco a scrivere qui — testo negli appunti (Ctrl+V)")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.events.clear();
        world.clipboard.clear();
        world.history.clear();
        world.block = row.block;
        runOnce(runFor(world.makeClip()));
        EXPECT_TRUE(world.typed.isEmpty());
        // The clipboard gets the cleaned text, the one that would have been typed.
        EXPECT_EQ(world.clipboard, QStringList {QStringLiteral("ciao mondo come stai (pulito)")});
        // The typing state is absent, since the refusal came before any typing, and so is the
        // count, since nothing was delivered.
        EXPECT_EQ(host.events,
            (QStringList {QStringLiteral("state cleaning"), QStringLiteral("words 4"), QStringLiteral("state idle"),
                QStringLiteral("overlay"), row.message}));
        // The history keeps the words although they were not typed, so they survive when something
        // else is copied.
        EXPECT_EQ(world.history.size(), 1u);
    }
}

// A typing cut short leaves what reached the window there: only the rest goes to the clipboard (pasting the whole
// text would write its start twice), and the message says how much was typed and why it stopped.
TEST_F(DictationPipelineTest, ACutShortTypingLeavesOnlyTheRestOnTheClipboardAndSaysWhichPart)
{
    const QString text = QStringLiteral("ciao mondo come stai (pulito)");
    struct Row {
        const char* name;
        Injector::Block block;
        QString clipboard;
        QString message;
    };
    // The rest starts where the count ends. "ciao " is 5 characters, so after 5 of 29 the
    // clipboard gets "mondo come stai (pulito)"; after 11 it gets "come stai (pulito)". With 0
    // sent the whole text goes there and the ordinary message is used, without numbers. The true
    // in the second row says that the focus moved, which changes only how the message begins.
    const Row rows[] = {
        { "cut short", Injector::Block::cannotType(QStringLiteral("connessione X persa"), 5, text.size()),
            QStringLiteral("mondo come stai (pulito)"),
            QStringLiteral("error Scrittura interrotta — scritti i primi 5 di 29 caratteri, il resto è negli appunti "
                           "(Ctrl+V)") },
        { "focus moved", Injector::Block::cannotType(QStringLiteral("focus"), 11, text.size(), true),
            QStringLiteral("come stai (pulito)"),
            QStringLiteral("error Il focus è passato a un'altra finestra — scritti i primi 11 di 29 caratteri, il "
                           "resto è negli appunti (Ctrl+V)") },
        { "nothing typed", Injector::Block::cannotType(QStringLiteral("nessun destinatario"), 0, text.size()), text,
            QStringLiteral("error Non riesco a scrivere qui — testo negli appunti (Ctrl+V)") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.events.clear();
        world.clipboard.clear();
        world.typingBlock = row.block;
        runOnce(runFor(world.makeClip()));
        // Exactly one entry: the whole text must not be copied first and then replaced by the
        // rest.
        EXPECT_EQ(world.clipboard, QStringList { row.clipboard });
        ASSERT_FALSE(host.events.isEmpty());
        EXPECT_EQ(host.events.last(), row.message);
        EXPECT_FALSE(host.events.join(QLatin1Char('\n')).contains(QStringLiteral("count "))) << "counted as delivered";
    }
}

// The platform layer's reason for refusing to type is written for the log, in Italian: the user reads the refusal
// in the interface language only, whatever the process's locale.
TEST_F(DictationPipelineTest, ARefusalToTypeSpeaksOnlyTheInterfaceLanguage)
{
    // qgetenv gives a null array for a variable that is not set and an empty one for a variable
    // set to nothing. The end of the test uses this to restore either state.
    const QByteArray lcMessages = qgetenv("LC_MESSAGES");
    // An Italian locale is the telling case: a message chosen by the process's locale would come
    // out in Italian in the English and Arabic rows.
    qputenv("LC_MESSAGES", "it_IT.UTF-8");
    struct Row {
        const char* language;
        QString message;
    };
    const Row rows[] = {
        {"en", QStringLiteral("error Couldn't type here — text is in your clipboard (Ctrl+V)")},
        {"ar", QStringLiteral("error تعذّرت الكتابة هنا — النص في الحافظة (Ctrl+V)")},
        {"it", QStringLiteral("error Non riesco a scrivere qui — testo negli appunti (Ctrl+V)")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        setAppLanguage(QString::fromLatin1(row.language));
        host.events.clear();
        // The reason is Italian in each row. The message is compared whole, so any part of the
        // reason that reached the user would fail the row.
        world.block = Injector::Block::cannotType(QStringLiteral("connessione al compositore Wayland persa"));
        runOnce(runFor(world.makeClip()));
        ASSERT_FALSE(host.events.isEmpty());
        EXPECT_EQ(host.events.last().toStdString(), row.message.toStdString());
    }
    // The other tests compare Italian messages, so the language has to go back to it.
    setAppLanguage(QStringLiteral("it"));
    if (lcMessages.isNull())
        qunsetenv("LC_MESSAGES");
    else
        qputenv("LC_MESSAGES", lcMessages);
}

TEST_F(DictationPipelineTest, ALateRunLeavesTheNewerDictationsStateAlone)
{
    host.token = 2; // a newer capture started
    runOnce(runFor(world.makeClip()));
    // The run has token 1 and the host token 2, so the state and overlay events are held back;
    // they would overwrite what the newer capture shows. The text is still typed and counted,
    // since the user did say it.
    EXPECT_EQ(host.events,
        (QStringList {QStringLiteral("words 4"), QStringLiteral("count ciao mondo come stai (pulito)")}));
    EXPECT_EQ(world.typed.size(), 1);
}

TEST_F(DictationPipelineTest, MailTargetsGetTheEmailLayoutAndCaretCase)
{
    PipelineRun run = runFor(world.makeClip());
    run.emailMode = true;
    run.textBeforeCaret = QStringLiteral("Ciao. ");
    runOnce(run);
    // Skips the first six calls, from convert to clean. The email layout comes before the tone,
    // and the adjustment to the caret is the last change before typing, so it sees the text as the
    // other steps left it.
    EXPECT_EQ(world.calls.mid(6),
        (QStringList {QStringLiteral("corrections"), QStringLiteral("adapt"), QStringLiteral("snippets"),
            QStringLiteral("email"), QStringLiteral("tone"), QStringLiteral("caret"), QStringLiteral("type")}));
}

// The target's writing-style category is what the cleaner and the tone's finishing are given.
TEST_F(DictationPipelineTest, TheTargetsStyleCategoryReachesTheCleanerAndTheTone)
{
    PipelineRun run = runFor(world.makeClip());
    run.category = StyleCategory::email;
    run.emailMode = true;
    PipelineServices services = world.services();
    QList<StyleCategory> seen;
    // Notes the category on its way to the tone step and passes the call on, so the fake still
    // does its work. The list is held by reference because formatTone is const and the test reads
    // the list after the run.
    struct Watching final : FakePipelineWorld::Transforms {
        Watching(FakePipelineWorld& world, QList<StyleCategory>& seen)
            : Transforms(world)
            , seen(seen)
        {
        }
        QString formatTone(const QString& t, StyleCategory category) const override
        {
            seen.append(category);
            return Transforms::formatTone(t, category);
        }
        QList<StyleCategory>& seen;
    };
    services.transforms = std::make_shared<Watching>(world, seen);
    DictationPipeline pipeline(&host, &host, services, UserDefaults::standard());
    pipeline.run(run);
    drainMainQueue();
    // One entry in each list also shows that the cleaner and the tone step ran once.
    EXPECT_EQ(world.cleanedWith, QList<StyleCategory> {StyleCategory::email});
    EXPECT_EQ(seen, QList<StyleCategory> {StyleCategory::email});
}

TEST_F(DictationPipelineTest, StreamedRunTypesWhileCleaningAndReviewsTheAnswer)
{
    // The typing speed is what was still lacking for streaming; the fakes meet the other
    // conditions from the start.
    writeSetting(UserDefaults::standard(), SettingsKeys::typingSpeed, QStringLiteral("natural"));
    world.recognition = RecognitionResult::success(QStringLiteral("porta la casa domani mattina"));
    world.streamed = StreamedCleanup {QStringLiteral("Porta domani mattina."), false, QStringLiteral("Porta domani mattina."), {}, false};
    runOnce(runFor(world.makeClip()));
    // A streamed run cleans and types in one go, so neither the separate cleanup nor the separate
    // typing is called.
    EXPECT_FALSE(world.calls.contains(QStringLiteral("clean")));
    EXPECT_FALSE(world.calls.contains(QStringLiteral("type")));
    EXPECT_EQ(world.typed, QStringList {QStringLiteral("Porta domani mattina.")});
    // "casa" was dropped: the whole transcript goes to the clipboard, the typed text stays.
    EXPECT_EQ(world.clipboard, QStringList {QStringLiteral("porta la casa domani mattina")});
    // The warning does not undo the delivery: the run still ends in idle and counts the text that
    // was typed. The five words are those of the transcript, not the three of the answer.
    EXPECT_EQ(host.events,
        (QStringList {QStringLiteral("state cleaning"), QStringLiteral("words 5"), QStringLiteral("state typing"),
            QStringLiteral("overlay"), QStringLiteral("error Pulizia interrotta — testo integrale negli appunti (Ctrl+V)"),
            QStringLiteral("state idle"), QStringLiteral("count Porta domani mattina.")}));
    ASSERT_EQ(world.history.size(), 1u);
    // The history holds what stands in the user's window, not the transcript left on the
    // clipboard.
    EXPECT_EQ(world.history.front().finalText, QStringLiteral("Porta domani mattina."));
}

TEST_F(DictationPipelineTest, FailedStreamIsCleanedAgainOnlyWhenItFailedQuickly)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::typingSpeed, QStringLiteral("natural"));
    // An empty answer, with no text at all: this is how the fake reports a stream that failed.
    world.streamed = StreamedCleanup {};
    struct Row {
        const char* name;
        qint64 milliseconds;
        bool cleanedAgain;
    };
    // Up to and including 30000 ms the text is cleaned a second time; beyond that it is typed as
    // it was recognised. The row at 30500 ms guards against comparing whole seconds, where 30.5
    // would be cut down to 30 and pass.
    const Row rows[] = {
        { "after 5 s", 5000, true },
        { "at exactly 30 s", 30000, true },
        { "after 30.5 s: over 30 s though whole seconds say 30", 30500, false },
        { "after 31 s", 31000, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world.calls.clear();
        world.typed.clear();
        SeparatingSpace::reset(); // each row is a first dictation
        world.streamMilliseconds = row.milliseconds;
        runOnce(runFor(world.makeClip()));
        EXPECT_EQ(world.calls.contains(QStringLiteral("clean")), row.cleanedAgain);
        EXPECT_EQ(world.typed,
            QStringList { row.cleanedAgain ? QStringLiteral("ciao mondo come stai (pulito)")
                                           : QStringLiteral("ciao mondo come stai") });
    }
}

TEST(DictationPipelineDecisions, Streaming)
{
    using C = TranscriptTransforms::StreamingConditions;
    // All that streaming needs is met here, so a row that changes one field shows the effect of
    // that field alone.
    const C all {true, true, QStringLiteral("natural"), false, false, false, false, true};
    struct Row {
        const char* name;
        C conditions;
        bool expected;
    };
    // Changes a copy, so the base stays as it is for the next row.
    auto with = [&](auto change) {
        C c = all;
        change(c);
        return c;
    };
    const Row rows[] = {
        {"all met", all, true},
        {"typing speed absent", with([](C& c) { c.typingSpeed.reset(); }), false},
        {"instant", with([](C& c) { c.typingSpeed = QStringLiteral("instant"); }), false},
        {"no trust", with([](C& c) { c.accessibilityTrusted = false; }), false},
        {"switched off", with([](C& c) { c.streamingInjection = false; }), false},
        {"mail layout", with([](C& c) { c.emailLayout = true; }), false},
        {"snippet trigger", with([](C& c) { c.snippetTrigger = true; }), false},
        {"excited personal tone", with([](C& c) { c.personalExcited = true; }), false},
        {"voice to agent", with([](C& c) { c.agentPlan = true; }), false},
        {"no cleanup needed", with([](C& c) { c.needsCleanup = false; }), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TranscriptTransforms::streams(row.conditions), row.expected);
        // The lazy form decides the same, and asks about the cleanup only when the rest allows streaming.
        C unknown = row.conditions;
        // The field now says that no cleanup is needed, so a yes can come only from the callback.
        // A lazy form that read the field would fail the row where all is met.
        unknown.needsCleanup = false;
        bool asked = false;
        EXPECT_EQ(TranscriptTransforms::streams(unknown,
                      [&] {
                          asked = true;
                          return row.conditions.needsCleanup;
                      }),
            row.expected);
        // Works out whether the callback should have been asked: with needsCleanup set to true,
        // the other form tells whether the rest allows streaming. For "no cleanup needed" it does,
        // so the callback is asked and answers no; for "instant" it does not, and asking would be
        // wasted work.
        EXPECT_EQ(asked, TranscriptTransforms::streams(with([&](C& c) {
            c = row.conditions;
            c.needsCleanup = true;
        })));
    }
}

// The gate reads the list it is given: a step that needs the whole text stops streaming only where it applies,
// and where the text goes decides with no step at all.
TEST(DictationPipelineDecisions, TheStepsListDecidesTheStreaming)
{
    using C = TranscriptTransforms::StreamingConditions;
    using TranscriptTransforms::Step;
    const C all {true, true, QStringLiteral("natural"), false, false, false, false, true};
    auto with = [&](auto change) {
        C c = all;
        change(c);
        return c;
    };
    const std::span<const Step> road = TranscriptTransforms::roadSteps();
    std::vector<Step> withoutEmail;
    std::copy_if(road.begin(), road.end(), std::back_inserter(withoutEmail),
        [](const Step& step) { return step.name != TranscriptTransforms::kEmailStep; });
    // Exactly one step must be gone. If the name matched none, the list would equal the full one
    // and its column would prove nothing.
    ASSERT_EQ(withoutEmail.size() + 1, road.size());
    std::vector<Step> withWholeText(road.begin(), road.end());
    // The added step answers false whatever the conditions are, so no row can stream with it in
    // the list.
    withWholeText.push_back({TranscriptTransforms::Stage::cleaned, QStringLiteral("intero"), "needs the whole text",
        [](const C&) { return false; }});
    const std::vector<Step> none;

    struct Row {
        const char* name;
        C conditions;
        // Streamed with: the road's steps, the road without the e-mail step, the road and a whole-text step, no step.
        bool road, withoutEmail, withWholeText, none;
    };
    // Mail layout stops the streaming only through the e-mail step, so it streams again once that
    // step is out. The snippet trigger, the excited tone and the cleanup also act through steps
    // and stop mattering when the list is empty. Trust, speed and the agent are decided outside
    // the list and stop the streaming in all four columns.
    const Row rows[] = {
        {"all met", all, true, true, false, true},
        {"mail layout", with([](C& c) { c.emailLayout = true; }), false, true, false, true},
        {"snippet trigger", with([](C& c) { c.snippetTrigger = true; }), false, false, false, true},
        {"excited personal tone", with([](C& c) { c.personalExcited = true; }), false, false, false, true},
        {"no cleanup needed", with([](C& c) { c.needsCleanup = false; }), false, false, false, true},
        {"no trust", with([](C& c) { c.accessibilityTrusted = false; }), false, false, false, false},
        {"instant", with([](C& c) { c.typingSpeed = QStringLiteral("instant"); }), false, false, false, false},
        {"voice to agent", with([](C& c) { c.agentPlan = true; }), false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TranscriptTransforms::streams(row.conditions, road), row.road);
        EXPECT_EQ(TranscriptTransforms::streams(row.conditions, withoutEmail), row.withoutEmail);
        EXPECT_EQ(TranscriptTransforms::streams(row.conditions, withWholeText), row.withWholeText);
        EXPECT_EQ(TranscriptTransforms::streams(row.conditions, none), row.none);
    }
}

// A run streams its cleanup exactly when the gate says so, and asks the engine whether the text needs a cleanup
// only when everything else allows streaming.
TEST_F(DictationPipelineTest, TheRunStreamsWhereTheGateSaysAndAsksAboutTheCleanupLast)
{
    struct Row {
        const char* name;
        std::function<void(FakePipelineWorld&, PipelineRun&)> change;
        bool streamed;
        bool cleanupAsked;
    };
    // The cleanup question is asked only in rows where nothing else forbids streaming. Two rows
    // come close to a reason without having it, a snippet that nobody said and an excited tone set
    // for another category, and both must still stream.
    const Row rows[] = {
        {"all met", [](FakePipelineWorld&, PipelineRun&) {}, true, true},
        {"no cleanup needed", [](FakePipelineWorld& w, PipelineRun&) { w.needsCleanup = false; }, false, true},
        {"typing speed absent", [](FakePipelineWorld&, PipelineRun&) { removeSetting(UserDefaults::standard(), SettingsKeys::typingSpeed); },
            false, false},
        {"instant",
            [](FakePipelineWorld&, PipelineRun&) { writeSetting(UserDefaults::standard(), SettingsKeys::typingSpeed, QStringLiteral("instant")); },
            false, false},
        {"no trust", [](FakePipelineWorld& w, PipelineRun&) { w.trusted = false; }, false, false},
        {"switched off", [](FakePipelineWorld&, PipelineRun&) { writeSetting(UserDefaults::standard(), SettingsKeys::streamingInjection, false); },
            false, false},
        {"mail layout", [](FakePipelineWorld&, PipelineRun& run) { run.emailMode = true; }, false, false},
        {"snippet trigger",
            [](FakePipelineWorld& w, PipelineRun&) {
                w.snippets = {{QStringLiteral("firma"), QStringLiteral("Ada")}};
                // The trigger has to be heard as well: the list alone, as in the next row, does
                // not stop the streaming.
                w.snippetTrigger = true;
            },
            false, false},
        {"snippets but no trigger said",
            [](FakePipelineWorld& w, PipelineRun&) { w.snippets = {{QStringLiteral("firma"), QStringLiteral("Ada")}}; },
            true, true},
        {"excited personal tone",
            [](FakePipelineWorld&, PipelineRun& run) {
                run.category = StyleCategory::personal;
                setStyleTone(UserDefaults::standard(), StyleCategory::personal, StyleTone::excited);
            },
            false, false},
        {"excited tone of another category",
            [](FakePipelineWorld&, PipelineRun& run) {
                run.category = StyleCategory::work;
                // The tone is set for personal while the run is of category work, so it does not
                // apply to this text.
                setStyleTone(UserDefaults::standard(), StyleCategory::personal, StyleTone::excited);
            },
            true, true},
        {"voice to agent", [](FakePipelineWorld&, PipelineRun& run) { run.agentSessionId = QStringLiteral("s1"); },
            false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows leave settings behind, such as streaming switched off or an excited tone, so all of
        // them go before each row. The typing speed is then written anew, because without it no
        // row would stream.
        UserDefaults::standard().removeAll();
        writeSetting(UserDefaults::standard(), SettingsKeys::typingSpeed, QStringLiteral("natural"));
        SeparatingSpace::reset();
        world.calls.clear();
        world.cleanupAsked = 0;
        world.needsCleanup = true;
        world.trusted = true;
        world.snippets.clear();
        world.snippetTrigger = false;
        world.streamed = StreamedCleanup {QStringLiteral("Ciao mondo."), false, QStringLiteral("Ciao mondo."), {}, false};
        PipelineRun run = runFor(world.makeClip());
        // Applied after the defaults above, since some rows take one of them back, such as the
        // typing speed.
        row.change(world, run);
        runOnce(run);
        EXPECT_EQ(world.calls.contains(QStringLiteral("stream")), row.streamed);
        // Checks whether the engine was asked, not how often.
        EXPECT_EQ(world.cleanupAsked > 0, row.cleanupAsked);
    }
    // Clears what the last rows wrote, the excited tone among it, before another test reads the
    // settings.
    UserDefaults::standard().removeAll();
}

TEST(DictationPipelineDecisions, StreamReview)
{
    struct Row {
        const char* name;
        QString cleaned;
        QString filtered;
        bool incomplete;
        bool doubtful;
        bool missing;
    };
    // A dropped word counts from four letters on: casa makes the answer doubtful, per does not.
    // Case, accents and punctuation are left out of the comparison, so "Porta la casa." is
    // faithful to "porta la casa". An answer cut short is doubtful even when all the words are
    // there, and then missing stays false.
    const Row rows[] = {
        {"faithful", QStringLiteral("Porta la casa."), QStringLiteral("porta la casa"), false, false, false},
        {"too short", QString(30, u'x'), QString(100, u'x'), false, true, true},
        {"four-letter word dropped", QStringLiteral("porta la"), QStringLiteral("porta la casa"), false, true, true},
        {"three-letter word dropped", QStringLiteral("porta casa"), QStringLiteral("porta per casa"), false, false, false},
        {"accents are the same word", QStringLiteral("perche"), QStringLiteral("perché"), false, false, false},
        {"cut short", QStringLiteral("porta la casa"), QStringLiteral("porta la casa"), true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as false, so that a value the call leaves untouched reads as nothing missing.
        bool missing = false;
        EXPECT_EQ(DictationPipeline::streamNeedsReview(row.cleaned, row.filtered, row.incomplete, &missing), row.doubtful);
        EXPECT_EQ(missing, row.missing);
    }
}

TEST(DictationPipelineDecisions, WordCount)
{
    // Tabs and new lines separate words as spaces do, and spaces at either end add none, so three
    // words are counted here.
    EXPECT_EQ(DictationPipeline::wordCount(QStringLiteral("  uno\tdue\ntre  ")), 3);
    EXPECT_EQ(DictationPipeline::wordCount(QString()), 0);
}

} // namespace

namespace {
// A dictation begun while the agent card waited is the card's answer: neither cleaned nor typed when
// the card took it; kept in the history when the card refused it; typed as usual when it was not for
// the card.
TEST_F(DictationPipelineTest, DictationWhileTheAgentCardWaitsAnswersTheCard)
{
    struct Row {
        const char* name;
        int answer;
        QStringList typed;
        size_t history;
    };
    // The number is the card's answer: 1 took the text, 2 refused it, 0 says the text was not for
    // the card. Only 0 lets it be typed, and then as it was recognised, without a cleanup. Only 2
    // leaves a record, since otherwise the words would be lost.
    const Row rows[] = {
        { "applied to the card", 1, {}, 0 },
        { "refused: the request changed", 2, {}, 1 },
        { "not for the card", 0, { QStringLiteral("ciao mondo come stai") }, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world.typed.clear();
        SeparatingSpace::reset(); // each row is a first dictation
        world.calls.clear();
        world.history.clear();
        host.events.clear();
        QStringList asked;
        PipelineServices services = world.services();
        auto cards = std::make_shared<FakeAgentCards>();
        services.agentCards = cards;
        // A waiting card gets the transcript through answer. openAtStart is left as the fake has
        // it, because it belongs to the card under the notch, tested below.
        cards->waiting = [] { return true; };
        cards->answer = [&asked, &row](const QString& text, bool savedToHistory) {
            // Writes the second argument into the text, so that one comparison checks both.
            asked.append(text + (savedToHistory ? QStringLiteral(" +cronologia") : QString()));
            return row.answer;
        };
        DictationPipeline pipeline(&host, &host, std::move(services), UserDefaults::standard());
        const QString clip = world.makeClip();
        pipeline.run(runFor(clip));
        // The outcome may arrive after run has returned, so the test waits for the idle state
        // instead of draining the queue once. The checks below rely on the run being over.
        ASSERT_TRUE(waitFor([&] { return host.events.contains(QStringLiteral("state idle")); }));
        // The card gets the words as they were recognised, and gets them once.
        EXPECT_EQ(asked, QStringList { QStringLiteral("ciao mondo come stai +cronologia") });
        EXPECT_FALSE(world.calls.contains(QStringLiteral("clean")));
        EXPECT_EQ(world.typed, row.typed);
        ASSERT_EQ(world.history.size(), row.history);
        if (row.history) {
            EXPECT_EQ(world.history.front().finalText, QStringLiteral("ciao mondo come stai"));
        }
        // The clip goes whatever the card answered.
        EXPECT_FALSE(QFile::exists(clip));
    }
}
} // namespace

namespace {
// A dictation begun with the agent card open under the notch is that card's reply: never cleaned or
// typed where the user is; when the card changed and nothing shows the text, it is kept in the history
// and the user is told.
TEST_F(DictationPipelineTest, DictationBegunOnTheOpenNotchCardGoesToIt)
{
    struct Row {
        const char* name;
        int routed;
        size_t history;
        bool told;
    };
    // The number tells where the reply went. With 1 the card took it and with 3 the card still
    // shows it, so neither needs a record or a message. With 2 and 0 the text is nowhere to be
    // seen, so the history keeps it and the user is told.
    const Row rows[] = {
        { "typed as the card's reply", 1, 0, false },
        { "the card changed, nothing shows it", 2, 1, true },
        { "the card changed and shows it for copying", 3, 0, false },
        { "no open card was captured", 0, 1, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world.typed.clear();
        SeparatingSpace::reset(); // each row is a first dictation
        world.calls.clear();
        world.history.clear();
        host.events.clear();
        QStringList routed;
        PipelineServices services = world.services();
        auto cards = std::make_shared<FakeAgentCards>();
        services.agentCards = cards;
        // Marks the dictation as begun on the open card. Its text then goes through answerOpen,
        // where the waiting card of the test above used answer.
        cards->openAtStart = [] { return true; };
        cards->answerOpen = [&routed, &row](const QString& text) {
            routed.append(text);
            return row.routed;
        };
        DictationPipeline pipeline(&host, &host, std::move(services), UserDefaults::standard());
        const QString clip = world.makeClip();
        pipeline.run(runFor(clip));
        ASSERT_TRUE(waitFor([&] { return host.events.contains(QStringLiteral("state idle")); }));
        EXPECT_EQ(routed, QStringList { QStringLiteral("ciao mondo come stai") });
        EXPECT_FALSE(world.calls.contains(QStringLiteral("clean")));
        // Nothing is typed even when the number is 0, unlike with the waiting card above, where 0
        // means ordinary typing: this text was spoken to the card, not to the window behind it.
        EXPECT_TRUE(world.typed.isEmpty());
        EXPECT_EQ(world.history.size(), row.history);
        // Any event that begins with error counts as telling the user; its wording is left open
        // here.
        EXPECT_EQ(std::any_of(host.events.cbegin(), host.events.cend(),
                      [](const QString& e) { return e.startsWith(QStringLiteral("error")); }),
            row.told)
            << host.events.join(u'|').toStdString();
    }
}
} // namespace
