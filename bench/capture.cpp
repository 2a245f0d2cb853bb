// Pace of the capture and delivery ends: typing per grapheme through XTest (needs $DISPLAY, e.g.
// under xvfb-run), key press to recorder start with the warm stream (needs a sound server), and
// the 16 kHz conversion of a 120 s clip.
#include "dictation/AudioRecorder.h"
#include "platform/AppPaths.h"
#include "platform/AudioTools.h"
#include "platform/SyntheticTyper.h"
#include "platform/linux/LinuxFacilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextBoundaryFinder>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

void BM_TypingPacePerGrapheme(benchmark::State& state)
{
    QString error;
    auto typer = LinuxFacilities::makeX11SyntheticTyper(QString(), &error);
    if (!typer) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    // Half plain letters (on the keyboard), half characters that need spare keycodes.
    const QString text = state.range(0) == 0 ? QStringLiteral("Scrivo una frase semplice senza accenti, ok.")
                                             : QStringLiteral("Perché così è più già lì: 😀 日本語 ÀÉÌÒÙ ñ ß ø å ç.");
    const qsizetype graphemes = graphemeCount(text);
    for (auto _ : state) {
        const auto result = typer->typeText(text, SyntheticTyper::Options { false, std::chrono::microseconds(0) });
        if (!result.complete()) {
            state.SkipWithError(result.error.toUtf8().constData());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * graphemes);
    state.SetLabel("items = graphemes");
}
BENCHMARK(BM_TypingPacePerGrapheme)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RecorderStartWithWarmStream(benchmark::State& state)
{
    QString error;
    auto capture = LinuxFacilities::makePulseAudioCapture(QString(), &error);
    if (!capture) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    AudioRecorder recorder(nullptr, capture, LinuxFacilities::makeLinuxAudioTools());
    for (auto _ : state) {
        state.PauseTiming();
        recorder.warmUpEngine();
        state.ResumeTiming();
        if (const auto failure = recorder.startRecording()) {
            state.SkipWithError(failure->description.toUtf8().constData());
            return;
        }
        state.PauseTiming();
        const auto outcome = recorder.stopRecording();
        if (outcome.kind == AudioRecorder::StopOutcome::Kind::ok)
            QFile::remove(outcome.url);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecorderStartWithWarmStream)->Unit(benchmark::kMillisecond);

void BM_Resample120sClip(benchmark::State& state)
{
    auto tools = LinuxFacilities::makeLinuxAudioTools();
    const QString clip = temporaryDirectory() + QStringLiteral("/quenvale-bench-120s.caf");
    const QString wav = temporaryDirectory() + QStringLiteral("/quenvale-bench-120s.wav");
    {
        QString error;
        auto writer = tools->createClipWriter(clip, AudioFormat { 48000, 2 }, &error);
        if (!writer) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        std::vector<float> second(48000 * 2);
        for (int s = 0; s < 120; ++s) {
            for (int i = 0; i < 48000; ++i)
                second[size_t(2 * i)] = second[size_t(2 * i + 1)] = 0.3f * float(std::sin((s * 48000 + i) * 0.05));
            writer->write(second.data(), 48000);
        }
        writer->close();
    }
    for (auto _ : state) {
        const auto result = tools->convertToWav16kMono(clip, wav);
        if (!result.ok) {
            state.SkipWithError(result.message.toUtf8().constData());
            break;
        }
    }
    QFile::remove(clip);
    QFile::remove(wav);
}
BENCHMARK(BM_Resample120sClip)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
