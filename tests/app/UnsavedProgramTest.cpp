// What the program could not save before a quit, tried as a user would: the real program signed in to the real
// backend, dictating into a window of a private display while its account's data folder is a small disk that fills
// up and frees again. Every dictation made across the runs stays in the history, whichever run the disk refused.
#include "core/AppFolders.h"
#include "core/SettingsKeys.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/DictationReprocessor.h"
#include "history/TranscriptionRecord.h"
#include "platform/AtomicFile.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/LogLines.h"
#include "support/SignedInDesktop.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Before any thread exists: the program started by the test then sees the small disk mounted over its data.
static const bool g_unsavedProgramMounts = SmallDisk::enterPrivateMountNamespace();

namespace {

// The finals of the history's lines, in the file's order.
QStringList dictationsIn(const QString& history)
{
    QStringList finals;
    for (const QByteArray& line : readWholeFile(history).value_or(QByteArray()).split('\n')) {
        if (line.isEmpty())
            continue;
        auto decoded = decodeHistoryLine(line);
        if (const auto* record = std::get_if<TranscriptionRecord>(&decoded))
            finals << record->finalText;
    }
    return finals;
}

class UnsavedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)g_unsavedProgramMounts;
        ASSERT_TRUE(haveProgram(QStringLiteral("ffmpeg"))) << "ffmpeg is needed (scripts/setup installs it)";
        ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
        data = userDataDirectory(UserDefaults::standard());
        ASSERT_TRUE(QDir().mkpath(data));
        disk = std::make_unique<SmallDisk>(data, 1024);
        if (!disk->mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk->error().toStdString();
        QString error;
        front = LinuxFacilities::makeX11FrontmostApplication(desktop.displayName(), &error);
        ASSERT_TRUE(front) << error.toStdString();
        ASSERT_TRUE(desktop.pulse().makeTone(tone, 8.0, 0.5));
    }
    void TearDown() override
    {
        receiver.reset();
        desktop.program().stop();
    }

    // A start of the program whose speech server hears these words.
    void start(const QString& words)
    {
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QStringLiteral("STANDIN_WHISPER_REPLY"), SignedInDesktop::speechSaying(words));
        ASSERT_TRUE(desktop.launch(environment)) << desktop.error().toStdString();
    }

    // The shortcut held over a new receiving window (its text goes to received) while the sound plays.
    void holdTheShortcutOver(const QString& received, const LogMark& mark)
    {
        receiver = startTextReceiver(desktop.session(), *front, received, QStringLiteral("QvReceiver"));
        ASSERT_TRUE(receiver) << "the receiving window never became the active one";
        const auto player = desktop.pulse().play(tone);
        ASSERT_TRUE(player && desktop.pulse().waitUntilPlaying(*player)) << "paplay did not start playing";
        ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
        ASSERT_TRUE(mark.waitFor(QStringLiteral("PTT start"))) << mark.since().toStdString();
        pump(2500);
        ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }));
    }

    // The shortcut held over the receiving window while the sound plays, until the words are typed there.
    void dictate(const QString& words)
    {
        const LogMark mark;
        const QString received = testHome() + QStringLiteral("/unsaved-received-") + words + QStringLiteral(".txt");
        ASSERT_NO_FATAL_FAILURE(holdTheShortcutOver(received, mark));
        ASSERT_TRUE(waitFor([&] { return readText(received).contains(words, Qt::CaseInsensitive); }, 60000))
            << "received: " << readText(received).toStdString() << "\n"
            << mark.since().toStdString();
        // Recorded after the delivery: the history's write (or its failure) follows.
        ASSERT_TRUE(mark.waitFor(QStringLiteral("iniezione completata"))) << mark.since().toStdString();
        receiver.reset();
    }

    // A quit while the disk refuses writes: what the history could not write is kept aside.
    void quitKeepingAside()
    {
        const LogMark mark;
        desktop.program().stop();
        EXPECT_TRUE(mark.since().contains(QStringLiteral("chiusura: history (") + history()))
            << "the quit did not find the history unsaved:\n"
            << mark.since().toStdString();
    }

    [[nodiscard]] QString history() const { return data + QStringLiteral("/history.jsonl"); }
    // Whether the history waits aside: a record of it is among the kept changes.
    [[nodiscard]] static QStringList keptAside()
    {
        return QDir(logsDirectory() + QStringLiteral("/unsaved")).entryList({ QStringLiteral("*.jsonl") }, QDir::Files);
    }

    SignedInDesktop desktop { { .email = QStringLiteral("journal@example.com"),
        .settings = { { SettingsKeys::appLanguage, QStringLiteral("it") } },
        .sound = true,
        .speechReply = SignedInDesktop::speechSaying(QStringLiteral("Alpha")) } };
    QString data;
    std::unique_ptr<SmallDisk> disk;
    std::shared_ptr<FrontmostApplication> front;
    std::unique_ptr<ChildProcess> receiver;
    const QString tone = testHome() + QStringLiteral("/unsaved-speech.wav");
};

// Quit on a full disk after "Alpha"; the next start, the disk takes writes again and the user dictates "Bravo";
// the start after: both are in the history, the kept one merged in, never written over the newer file, and the
// dictation the file held before stays.
TEST_F(UnsavedProgram, aQuitOnAFullDiskThenSpaceBackAndANewDictationKeepsBoth)
{
    start(QStringLiteral("Earlier"));
    dictate(QStringLiteral("Earlier"));
    ASSERT_TRUE(waitFor([&] { return dictationsIn(history()).size() == 1; }, 60000));
    desktop.program().stop();
    start(QStringLiteral("Alpha"));
    ASSERT_TRUE(disk->fill());
    dictate(QStringLiteral("Alpha"));
    quitKeepingAside();
    EXPECT_FALSE(keptAside().isEmpty()) << "nothing was kept aside at the quit";

    start(QStringLiteral("Bravo"));
    disk->freeSpace();
    dictate(QStringLiteral("Bravo"));
    EXPECT_TRUE(waitFor([&] { return dictationsIn(history()).size() == 3; }, 60000))
        << "history: " << dictationsIn(history()).join(u'|').toStdString();
    desktop.program().stop();

    start(QStringLiteral("Charlie"));
    desktop.program().stop();
    EXPECT_EQ(dictationsIn(history()),
        (QStringList { QStringLiteral("Earlier"), QStringLiteral("Alpha"), QStringLiteral("Bravo") }))
        << "history: " << dictationsIn(history()).join(u'|').toStdString();
    EXPECT_TRUE(keptAside().isEmpty()) << keptAside().join(u' ').toStdString();
}

// Two quits on a full disk, each after a dictation; space back; the next start has both.
TEST_F(UnsavedProgram, twoQuitsOnAFullDiskKeepBothDictations)
{
    start(QStringLiteral("Alpha"));
    ASSERT_TRUE(disk->fill());
    dictate(QStringLiteral("Alpha"));
    quitKeepingAside();

    start(QStringLiteral("Bravo"));
    dictate(QStringLiteral("Bravo"));
    quitKeepingAside();

    disk->freeSpace();
    start(QStringLiteral("Charlie"));
    EXPECT_TRUE(waitFor([&] { return dictationsIn(history()).size() == 2; }, 60000))
        << "history: " << dictationsIn(history()).join(u'|').toStdString();
    desktop.program().stop();
    EXPECT_EQ(dictationsIn(history()), (QStringList { QStringLiteral("Alpha"), QStringLiteral("Bravo") }));
    EXPECT_TRUE(keptAside().isEmpty()) << keptAside().join(u' ').toStdString();
}

// A recognition that fails on a full disk, then a quit, then a start with space back: the dictation's record and
// its audio are in the history (the recording kept aside at the quit, as the temporary folder may lose it), where
// the retry finds them.
TEST_F(UnsavedProgram, aFailedRecognitionOnAFullDiskThenAQuitComesBackWithItsAudio)
{
    QProcessEnvironment failing = desktop.environment();
    failing.insert(QStringLiteral("STANDIN_WHISPER_STATUS"), QStringLiteral("500"));
    failing.insert(QStringLiteral("STANDIN_WHISPER_REPLY"), QStringLiteral("internal error"));
    ASSERT_TRUE(desktop.launch(failing)) << desktop.error().toStdString();
    ASSERT_TRUE(disk->fill());
    {
        const LogMark mark;
        ASSERT_NO_FATAL_FAILURE(
            holdTheShortcutOver(testHome() + QStringLiteral("/unsaved-received-failed.txt"), mark));
        ASSERT_TRUE(mark.waitFor(QStringLiteral("riconoscimento fallito"))) << mark.since().toStdString();
        receiver.reset();
    }
    quitKeepingAside();
    // The temporary folder is emptied before the next start (a reboot, the hourly purge).
    const QDir clips(AudioRecorder::temporaryClipsDirectory());
    for (const QString& name : clips.entryList({ QStringLiteral("quenvale-*") }, QDir::Files))
        QFile::remove(clips.filePath(name));

    disk->freeSpace();
    start(QStringLiteral("Alpha"));
    std::optional<TranscriptionRecord> kept;
    EXPECT_TRUE(waitFor(
        [&] {
            for (const QByteArray& line : readWholeFile(history()).value_or(QByteArray()).split('\n')) {
                auto decoded = decodeHistoryLine(line);
                if (const auto* record = std::get_if<TranscriptionRecord>(&decoded); record && record->audioFile)
                    kept = *record;
            }
            return kept.has_value();
        },
        60000))
        << "history: " << readWholeFile(history()).value_or(QByteArray()).toStdString();
    desktop.program().stop();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->finalText.isEmpty());
    EXPECT_TRUE(DictationReprocessor::isUntranscribed(*kept)) << "the retry does not offer itself";
    const QFileInfo audio(data + QStringLiteral("/audio/") + *kept->audioFile);
    EXPECT_TRUE(audio.exists() && audio.size() > 0) << "the archive holds no audio for the kept dictation";
    EXPECT_TRUE(keptAside().isEmpty()) << keptAside().join(u' ').toStdString();
}

} // namespace
