// The pipeline's own overhead on a 200-word dictation: conversion, recognition, cleanup and typing are
// stand-ins that answer at once; the filters, the final-text transforms (real, with the default
// dictionary), the recording into the recent context and the main-thread hops are measured.
#include "NullPipelineHost.h"
#include "platform/DesktopFacilities.h"
#include "app/wiring/ProgramEngineEnvironment.h"
#include "core/AccountToken.h"
#include "learning/LearningDesktop.h"
#include "platform/Accessibility.h"
#include "platform/AudioCapture.h"
#include "platform/FrontmostApplication.h"
#include "platform/InputMonitor.h"
#include "platform/Facility.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "dictation/AudioArchive.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "dictation/pipeline/DictationPipeline.h"
#include "dictation/AudioRecorder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// Times DictationPipeline::run on one transcript drawn from this word list. The production
// services are built first, then their engine, records and delivery are replaced, while the new
// engine still forwards the cleanup decision and the streamed cleanup to the production one. Each
// iteration passes the same PipelineRun and then lets the main thread handle its pending events,
// so both are inside the measured time. The home folders are redirected in main before any
// settings or stores are opened.
const QStringList kWords {QStringLiteral("domani"), QStringLiteral("mattina"), QStringLiteral("vado"),
    QStringLiteral("in"), QStringLiteral("ufficio"), QStringLiteral("presto"), QStringLiteral("perché"),
    QStringLiteral("devo"), QStringLiteral("finire"), QStringLiteral("la"), QStringLiteral("relazione"),
    QStringLiteral("per"), QStringLiteral("il"), QStringLiteral("cliente"), QStringLiteral("Paolo"),
    QStringLiteral("cloud"), QStringLiteral("deploy"), QStringLiteral("server"), QStringLiteral("virgola"),
    QStringLiteral("Torino"), QStringLiteral("progetto"), QStringLiteral("riunione")};

void BM_PipelineOverhead200Words(benchmark::State& state)
{
    QTemporaryDir dir;
    // The fixed seed gives the same transcript on each run of the same build, so timings can be
    // compared.
    std::mt19937 rng(42);
    // Both bounds are included, hence the minus one: 22 words give indexes 0 to 21.
    std::uniform_int_distribution<qsizetype> pick(0, kWords.size() - 1);
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words.append(kWords.at(pick(rng)));
    const QString transcript = words.join(u' ');

    // Declared before the services built from it, so it is destroyed after them.
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    // The program's pipeline without the peers: the clip is the WAV, the transcript is given, the cleanup
    // keeps the text, nothing is recorded or typed.
    class Engine final : public TranscriptionEngine {
    public:
        // Keeps a shared hold on the production engine, which stays alive for the forwarded calls
        // after its place in the services is taken.
        Engine(std::shared_ptr<TranscriptionEngine> program, QString transcript)
            : m_program(std::move(program))
            , m_transcript(std::move(transcript))
        {
        }
        // Hands the clip's path back without opening it, which is why the run can name a file that
        // was never made.
        std::optional<QString> convertToWAV(const QString& clip, QString*) override { return clip; }
        RecognitionResult transcribe(const QString&) override { return RecognitionResult::success(m_transcript); }
        bool voiceActivityDetection() const override { return true; }
        // The real decision is asked for, so its cost is part of the measurement even though clean
        // returns the text as it came.
        bool needsCleanup(const QString& text, AppContext context) override
        {
            return m_program->needsCleanup(text, context);
        }
        QString clean(const QString& text, AppContext, StyleCategory) override { return text; }
        StreamedCleanup cleanStreaming(const QString& text, AppContext context, StyleCategory category,
            const std::optional<QString>& target, std::function<void()> onFirstType) override
        {
            return m_program->cleanStreaming(text, context, category, target, std::move(onFirstType));
        }

    private:
        std::shared_ptr<TranscriptionEngine> m_program;
        QString m_transcript;
    };
    // Accepts every delivery: access is reported as granted, and the empty optionals mean that
    // nothing blocks the typing.
    class Delivery final : public TextDelivery {
    public:
        bool accessibilityTrusted() const override { return true; }
        std::optional<Injector::Block> injectionBlock(const std::optional<QString>&) override { return {}; }
        std::optional<Injector::Block> typeText(const QString&, const std::optional<QString>&, bool) override
        {
            return {};
        }
        std::optional<quint64> targetWindow() override { return std::nullopt; }
        void setClipboard(const QString&) override {}
        void removePlaceholderSpace(const std::optional<QString>&, const QString&) override {}
    };
    // The history in these stores also goes to the engine's environment, so it stays in use after
    // the records are replaced.
    const HistoryStores stores
        = HistoryStores::production(std::make_shared<NullAccountToken>(), UserDefaults::standard(), Scheduler::main());
    PipelineServices services = PipelineServices::production(recorder,
        HistoryDictationRecords::production(stores, AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()),
            LearningDesktop { Facility<InputMonitor>::get(), Facility<FrontmostApplication>::get(),
                Facility<Accessibility>::get(), Scheduler::main(), UserDefaults::standard() }),
        std::make_shared<Injector>(Injector::Facilities {}),
        ProgramEngineEnvironment::production(UserDefaults::standard(), stores.history, DesktopFacilities::loaded()));
    // The production engine is read from the same field that is then overwritten, so it must be
    // wrapped here and not after another engine is put in. The replacements are all made before
    // the pipeline is given the services.
    services.engine = std::make_shared<Engine>(services.engine, transcript);
    services.records = std::make_shared<NullDictationRecords>();
    services.delivery = std::make_shared<Delivery>();

    NullPipelineHost host;
    // One host object fills both host roles, and it is declared first so that it outlives the
    // pipeline.
    DictationPipeline pipeline(&host, &host, services, UserDefaults::standard());
    // Filled once and reused, so the iterations share one token, target and release time.
    PipelineRun run;
    run.clip = QDir(dir.path()).filePath(QStringLiteral("missing.caf"));
    run.token = 1;
    run.target = QStringLiteral("org.gnome.TextEditor");
    run.duration = 60;
    run.releasedAt = QDateTime::currentDateTime();
    for (auto _ : state) {
        pipeline.run(run);
        // Handles what is pending on the main thread at this moment and returns; it does not wait
        // for later events.
        QCoreApplication::processEvents();
    }
}
// With no fixed count, the library may call the function several times to find one; the setup
// before the loop is repeated but not timed.
BENCHMARK(BM_PipelineOverhead200Words)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Never the user's own settings, history or log.
    QTemporaryDir home;
    // Each variable gets a path named after itself inside the temporary folder, such as
    // XDG_DATA_HOME under home. This comes before the application object and the first use of the
    // settings, which could otherwise already have picked up the user's folders.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
