#include "core/SettingsKeys.h"
#include "dictation/pipeline/DictationReprocessor.h"

#include "PipelineFakes.h"
#include "dictation/pipeline/DictationPipeline.h"
#include "dictation/pipeline/RecentContext.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList retryFiles()
{
    return QDir::temp().entryList({ DictationReprocessor::kTemporaryPrefix + QStringLiteral("*") }, QDir::Files);
}

// The pipeline's fakes with an archive that holds one audio file per record that names one.
struct Reprocessor : ::testing::Test {
    QTemporaryDir dir;
    FakePipelineWorld world;
    QString decodeError;

    void SetUp() override
    {
        RecentContext::reset();
        // A typing speed left by another case would send the dictation road through the streamed cleanup.
        removeSetting(UserDefaults::standard(), SettingsKeys::typingSpeed);
        world.folder = dir.path();
        world.cleaner = [](const QString& t) { return QStringLiteral("Pulito: ") + t + QLatin1Char('.'); };
    }
    // An archive that holds every file a record names, and decodes each to a small WAV unless told to fail.
    class FakeArchive final : public ArchivedAudio {
    public:
        explicit FakeArchive(const QString& decodeError)
            : m_decodeError(decodeError)
        {
        }
        std::optional<QString> audioFile(const TranscriptionRecord& r) override
        {
            return r.audioFile ? std::optional(QStringLiteral("/archive/") + *r.audioFile) : std::nullopt;
        }
        std::optional<QString> decodeToWAV(const QString&, const QString& wav) override
        {
            if (!m_decodeError.isEmpty())
                return m_decodeError;
            QFile f(wav);
            f.open(QIODevice::WriteOnly);
            f.write("RIFF");
            return std::nullopt;
        }

    private:
        const QString& m_decodeError;
    };
    DictationReprocessor::Parts parts() { return { world.services(), std::make_shared<FakeArchive>(decodeError) }; }
    TranscriptionRecord stored()
    {
        TranscriptionRecord r
            = TranscriptionRecord::make(QDateTime(QDate(2025, 3, 1), QTime(9, 0)), QStringLiteral("vecchio grezzo"),
                QStringLiteral("Vecchio finale."), QStringLiteral("org.gnome.TextEditor"), 2.5);
        r.audioFile = r.id + QStringLiteral(".m4a");
        r.title = QStringLiteral("Titolo scelto");
        r.aiText = QStringLiteral("testo AI");
        r.preEditText = QStringLiteral("Prima della correzione.");
        r.updatedAtMs = 1234;
        return r;
    }
};

// The re-run and a new dictation of the same words end in the same text, through the same steps in the same order.
TEST_F(Reprocessor, GivesTheSameTextAsTheDictationRoadInTheSameOrder)
{
    FakePipelineHost host;
    PipelineRun run;
    run.clip = world.makeClip();
    run.token = 1;
    run.target = QStringLiteral("org.gnome.TextEditor");
    run.duration = 2.5;
    {
        DictationPipeline pipeline(&host, &host, world.services(), UserDefaults::standard());
        pipeline.run(run);
        drainMainQueue();
    }
    ASSERT_EQ(world.history.size(), 1u);
    const qsizetype first = world.calls.indexOf("dedup");
    const QStringList roadSteps = world.calls.mid(first, world.calls.indexOf("type") - first);
    world.calls.clear();

    const auto outcome = DictationReprocessor::reprocessDictation(parts(), stored());
    ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(outcome));
    EXPECT_EQ(std::get<TranscriptionRecord>(outcome).finalText, world.history.front().finalText);
    EXPECT_EQ(world.calls.mid(1), roadSteps) << world.calls.join(",").toStdString();
}

// Only the transcript and its final text are recomputed: the title and the other fields stay.
TEST_F(Reprocessor, KeepsEveryFieldItDoesNotRecompute)
{
    const TranscriptionRecord old = stored();
    const auto outcome = DictationReprocessor::reprocessDictation(parts(), old);
    ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(outcome));
    TranscriptionRecord expected = old;
    expected.raw = QStringLiteral("ciao mondo come stai");
    expected.finalText = QStringLiteral("Pulito: ciao mondo come stai.");
    EXPECT_EQ(std::get<TranscriptionRecord>(outcome), expected);
    EXPECT_TRUE(retryFiles().isEmpty());
}

// A dictation whose recognition failed is in the history with its audio: retried once the recognizer
// answers, it gets its text and loses the title that said it had none; a title the user gave stays.
TEST_F(Reprocessor, AFailedDictationKeptInTheHistoryGetsItsTextOnRetry)
{
    FakePipelineHost host;
    PipelineRun run;
    run.clip = world.makeClip();
    run.token = 1;
    run.target = QStringLiteral("org.gnome.TextEditor");
    world.recognition = RecognitionResult::failure(EngineError::badServerReply());
    {
        DictationPipeline pipeline(&host, &host, world.services(), UserDefaults::standard());
        pipeline.run(run);
        drainMainQueue();
    }
    ASSERT_EQ(world.history.size(), 1u);
    const TranscriptionRecord kept = world.history.front();
    ASSERT_TRUE(kept.audioFile);

    world.recognition = RecognitionResult::success(QStringLiteral("ciao mondo come stai"));
    const auto outcome = DictationReprocessor::reprocessDictation(parts(), kept);
    ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(outcome));
    const TranscriptionRecord retried = std::get<TranscriptionRecord>(outcome);
    EXPECT_EQ(retried.raw, QStringLiteral("ciao mondo come stai"));
    EXPECT_EQ(retried.finalText, QStringLiteral("Pulito: ciao mondo come stai."));
    EXPECT_EQ(retried.title, std::nullopt);
    EXPECT_EQ(retried.displayTitle(), retried.finalText);
    EXPECT_EQ(retried.audioFile, kept.audioFile);

    TranscriptionRecord named = kept;
    named.title = QStringLiteral("Riunione di lunedì");
    const auto renamed = DictationReprocessor::reprocessDictation(parts(), named);
    ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(renamed));
    EXPECT_EQ(std::get<TranscriptionRecord>(renamed).title, QStringLiteral("Riunione di lunedì"));
}

// The re-run cleans in the writing style of the application the dictation went into, as the dictation did.
TEST_F(Reprocessor, CleansWithTheStyleOfTheDictationsApplication)
{
    const struct {
        const char* app;
        StyleCategory style;
    } cases[] = {
        { "com.tinyspeck.slackmacgap", StyleCategory::work },
        { "org.whispersystems.signal-desktop", StyleCategory::personal },
        { "org.gnome.TextEditor", StyleCategory::other },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        TranscriptionRecord record = stored();
        record.targetBundleID = QString::fromLatin1(c.app);
        world.cleanedWith.clear();
        ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(DictationReprocessor::reprocessDictation(parts(), record)));
        EXPECT_EQ(world.cleanedWith, QList<StyleCategory> { c.style });
    }
}

TEST_F(Reprocessor, FailuresLeaveNoTemporaryFile)
{
    TranscriptionRecord noAudio = stored();
    noAudio.audioFile.reset();
    EXPECT_EQ(std::get<DictationReprocessor::Error>(DictationReprocessor::reprocessDictation(parts(), noAudio)).failure,
        DictationReprocessor::Failure::noAudio);

    world.recognition = RecognitionResult::success(QStringLiteral("   "));
    EXPECT_EQ(
        std::get<DictationReprocessor::Error>(DictationReprocessor::reprocessDictation(parts(), stored())).failure,
        DictationReprocessor::Failure::emptyTranscript);

    // The transport's own words (English, from the HTTP layer) stay in the log; the user reads the cause.
    EngineError engine;
    engine.description = QStringLiteral("Connection reset by peer");
    world.recognition = RecognitionResult::failure(engine);
    EXPECT_EQ(std::get<DictationReprocessor::Error>(DictationReprocessor::reprocessDictation(parts(), stored())),
        (DictationReprocessor::Error {
            std::nullopt, QStringLiteral("Il collegamento con il riconoscimento vocale si è interrotto") }));

    decodeError = QStringLiteral("audio illeggibile");
    EXPECT_EQ(
        std::get<DictationReprocessor::Error>(DictationReprocessor::reprocessDictation(parts(), stored())).description,
        QStringLiteral("audio illeggibile"));
    EXPECT_TRUE(retryFiles().isEmpty());
}

// Without an archive the re-run finds no audio and says so in the log, whatever the record names.
TEST_F(Reprocessor, WithoutAnArchiveNoDictationHasAudio)
{
    const LogMark mark;
    const auto outcome = DictationReprocessor::reprocessDictation({ world.services(), nullptr }, stored());
    ASSERT_TRUE(std::holds_alternative<DictationReprocessor::Error>(outcome));
    EXPECT_EQ(std::get<DictationReprocessor::Error>(outcome).failure, DictationReprocessor::Failure::noAudio);
    EXPECT_TRUE(mark.waitFor(QStringLiteral("archivio audio non collegato")));
    EXPECT_TRUE(world.calls.isEmpty()) << world.calls.join(",").toStdString();
}

} // namespace
