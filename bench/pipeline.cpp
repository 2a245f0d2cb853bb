// The pipeline's own overhead on a 200-word dictation: conversion, recognition, cleanup and typing are
// stand-ins that answer at once; the filters, the final-text transforms (real, with the default
// dictionary), the recording into the recent context and the main-thread hops are measured.
#include "NullPipelineHost.h"
#include "dictation/pipeline/DictationPipeline.h"
#include "dictation/AudioRecorder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

const QStringList kWords {QStringLiteral("domani"), QStringLiteral("mattina"), QStringLiteral("vado"),
    QStringLiteral("in"), QStringLiteral("ufficio"), QStringLiteral("presto"), QStringLiteral("perché"),
    QStringLiteral("devo"), QStringLiteral("finire"), QStringLiteral("la"), QStringLiteral("relazione"),
    QStringLiteral("per"), QStringLiteral("il"), QStringLiteral("cliente"), QStringLiteral("Paolo"),
    QStringLiteral("cloud"), QStringLiteral("deploy"), QStringLiteral("server"), QStringLiteral("virgola"),
    QStringLiteral("Torino"), QStringLiteral("progetto"), QStringLiteral("riunione")};

void BM_PipelineOverhead200Words(benchmark::State& state)
{
    QTemporaryDir dir;
    std::mt19937 rng(42);
    std::uniform_int_distribution<qsizetype> pick(0, kWords.size() - 1);
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words.append(kWords.at(pick(rng)));
    const QString transcript = words.join(u' ');

    AudioRecorder recorder;
    PipelineServices services = PipelineServices::production(recorder);
    services.convertToWAV = [](const QString& clip, QString*) { return std::optional<QString>(clip); };
    services.transcribe = [&](const QString&) { return RecognitionResult::success(transcript); };
    services.voiceActivityDetection = [] { return true; };
    services.clean = [](const QString& text, AppContext, StyleCategory) { return text; };
    services.archiveAudio = {};
    services.appendHistory = [](const TranscriptionRecord&) {};
    services.pruneArchive = {};
    services.recordLifetimeStats = [](const TranscriptionRecord&) {};
    services.injectionBlock = [](const std::optional<QString>&) { return std::optional<Injector::Block>(); };
    services.typeText = [](const QString&, const std::optional<QString>&, bool) { return std::optional<Injector::Block>(); };
    services.setClipboard = [](const QString&) {};
    services.removePlaceholderSpace = [](const std::optional<QString>&, const QString&) {};

    NullPipelineHost host;
    DictationPipeline pipeline(&host, &host, services);
    PipelineRun run;
    run.clip = QDir(dir.path()).filePath(QStringLiteral("missing.caf"));
    run.token = 1;
    run.target = QStringLiteral("org.gnome.TextEditor");
    run.duration = 60;
    run.releasedAt = QDateTime::currentDateTime();
    for (auto _ : state) {
        pipeline.run(run);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PipelineOverhead200Words)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Never the user's own settings, history or log.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
