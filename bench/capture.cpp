// Pace of the capture and delivery ends: typing per grapheme through XTest (needs $DISPLAY) and through a
// Wayland compositor's virtual keyboard (needs QV_BENCH_WAYLAND_DISPLAY), typing
// mixed scripts into a real xterm while a compile job loads every core, key press to recorder start with
// the warm stream (needs a sound server), and the 16 kHz conversion of a 120 s clip, whole and after a
// capture that converted while recording. scripts/bench provides the display and the sound server.
#include "dictation/AudioRecorder.h"
#include "platform/AppPaths.h"
#include "platform/AudioTools.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeyboardFocus.h"
#include "platform/SyntheticTyper.h"
#include "platform/linux/LinuxFacilities.h"

#include "BenchSmoke.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Status) break Qt's headers.
#include "FocusedXterm.h"


namespace {
qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

// Characters of one script, a different run of them at every iteration, so that the characters
// that are not on the keyboard need new spare keys each time (the costly case).
struct Script {
    const char* name;
    char32_t first;
    int count; // size of the pool the runs are taken from
};
const Script kScripts[] = {
    { "latin on the keyboard", U'a', 26 },
    { "greek", 0x1F00, 240 }, // extended Greek: letters with accents and breathings
    { "cyrillic", 0x0400, 256 },
    { "cjk", 0x4E00, 20000 },
    { "emoji", 0x1F300, 700 },
};

QString runOf(const Script& script, int iteration, int length)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        const char32_t cp = script.first + char32_t((iteration * length + i) % script.count);
        text += QString::fromUcs4(&cp, 1);
        if (i % 8 == 7)
            text += QLatin1Char(' ');
    }
    return text;
}

// One compile job per core, each compiling the standard library's headers over and over, as a build does.
class CompileLoad {
public:
    CompileLoad()
    {
        const int jobs = std::max(2, QThread::idealThreadCount());
        for (int i = 0; i < jobs; ++i) {
            auto job = std::make_unique<QProcess>();
            job->start(QStringLiteral("sh"),
                { QStringLiteral("-c"),
                    QStringLiteral("while :; do printf '#include <bits/stdc++.h>\\nint main(){}\\n' | "
                                   "c++ -O2 -std=c++20 -x c++ -c -o /dev/null - || exit 1; done") });
            m_jobs.push_back(std::move(job));
        }
    }
    ~CompileLoad()
    {
        for (auto& job : m_jobs) {
            job->kill();
            job->waitForFinished(5000);
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_jobs;
};

// 200 graphemes of Latin, accented Latin, Greek, Cyrillic, CJK, emoji and a combining mark, a different mix
// at each iteration, most of them off the keyboard.
QString mixedGraphemes(int iteration)
{
    static const char32_t pools[][2] = { { U'a', 26 }, { 0x00E0, 30 }, { 0x03B1, 24 }, { 0x0430, 32 },
        { 0x4E00, 5000 }, { 0x1F600, 64 } };
    QString text;
    int count = 0;
    for (int i = 0; count < 200; ++i, ++count) {
        const auto& pool = pools[i % 6];
        const char32_t cp = pool[0] + char32_t((iteration * 37 + i * 7) % int(pool[1]));
        text += QString::fromUcs4(&cp, 1);
        if (i % 25 == 24)
            text += QStringLiteral("e\u0301");
        else if (i % 9 == 8)
            text += QLatin1Char(' ');
        else
            continue;
        ++count;
    }
    return text;
}

// Typing into a real terminal (it takes no pings) on a machine busy compiling: every grapheme must arrive as
// typed. The terminal runs cat, which writes what it reads to a file.
void BM_TypingIntoXtermUnderCompileLoad(benchmark::State& state)
{
    auto [typer, front] = x11TypingFacilities(state);
    if (!typer || !front)
        return;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("typed.txt"));
    QProcess xterm;
    if (!startFocusedXterm(xterm, out, *front)) {
        state.SkipWithError("xterm did not take the focus");
        return;
    }
    const auto received = [&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    CompileLoad load;
    QString expected;
    qint64 graphemes = 0;
    qint64 intact = 0;
    int iteration = 0;
    for (auto _ : state) {
        const QString text = mixedGraphemes(iteration++);
        const auto result = typer->typeText(text, SyntheticTyper::Options {});
        state.PauseTiming();
        if (!result.complete()) {
            state.SkipWithError(result.error.toUtf8().constData());
            break;
        }
        expected += text;
        graphemes += graphemeCount(text);
        QDeadlineTimer arrival(120000);
        while (!arrival.hasExpired() && received().size() < expected.size())
            QThread::msleep(20);
        const QString got = received().mid(expected.size() - text.size());
        if (got != text) {
            state.SkipWithError(
                QStringLiteral("typed wrong: %1 instead of %2").arg(got, text).toUtf8().constData());
            break;
        }
        intact += graphemeCount(got);
        state.ResumeTiming();
    }
    xterm.kill();
    xterm.waitForFinished(5000);
    state.counters["intact"] = double(intact);
    state.counters["per_char"]
        = benchmark::Counter(double(graphemes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypingIntoXtermUnderCompileLoad)->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs of the benchmark's script typed whole, one per iteration; the pace per grapheme.
void typePerGrapheme(benchmark::State& state, SyntheticTyper& typer)
{
    const Script& script = kScripts[state.range(0)];
    qint64 graphemes = 0;
    int iteration = 0;
    for (auto _ : state) {
        const QString text = runOf(script, iteration++, 64);
        graphemes += graphemeCount(text);
        const auto result = typer.typeText(text, SyntheticTyper::Options { false, std::chrono::microseconds(0) });
        if (!result.complete()) {
            state.SkipWithError(result.error.toUtf8().constData());
            return;
        }
    }
    state.SetItemsProcessed(graphemes);
    // Wall-clock seconds per character ("1.5m" reads 1.5 ms).
    state.counters["per_char"]
        = benchmark::Counter(double(graphemes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(script.name);
}

void BM_TypingPacePerGrapheme(benchmark::State& state)
{
    auto [typer, front] = x11TypingFacilities(state);
    if (!typer || !front)
        return;
    // Keys go only to a window that takes them: a terminal holding the focus receives the paces.
    QTemporaryDir dir;
    QProcess xterm;
    if (!startFocusedXterm(xterm, dir.filePath(QStringLiteral("typed.txt")), *front)) {
        state.SkipWithError("xterm did not take the focus");
        return;
    }
    typePerGrapheme(state, *typer);
    xterm.kill();
    xterm.waitForFinished(5000);
}
BENCHMARK(BM_TypingPacePerGrapheme)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same runs through a Wayland compositor's virtual keyboard (QV_BENCH_WAYLAND_DISPLAY: the socket of the
// headless compositor scripts/bench starts): a new keyboard map whenever the next characters are not on the
// current one, and a round trip per grapheme.
void BM_TypingPacePerGraphemeWayland(benchmark::State& state)
{
    const QString display = qEnvironmentVariable("QV_BENCH_WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        state.SkipWithError("no Wayland compositor (QV_BENCH_WAYLAND_DISPLAY is empty; scripts/bench starts one)");
        return;
    }
    QString error;
    auto typer = LinuxFacilities::makeWaylandVirtualKeyboardTyper(display, KeyboardFocus::makeNull(), &error);
    if (!typer) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    typePerGrapheme(state, *typer);
}
BENCHMARK(BM_TypingPacePerGraphemeWayland)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecorderStartWithWarmStream(benchmark::State& state)
{
    QString error;
    auto capture = LinuxFacilities::makePulseAudioCapture(QString(), &error);
    if (!capture) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    AudioRecorder recorder(capture, LinuxFacilities::makeLinuxAudioTools());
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

// A 120 s capture at 48 kHz stereo, fed in 50 ms blocks as the sound server delivers it.
constexpr int kRate = 48000;
constexpr int kBlock = kRate / 20;

std::vector<float> blockAt(int index)
{
    std::vector<float> block(size_t(2 * kBlock));
    for (int i = 0; i < kBlock; ++i)
        block[size_t(2 * i)] = block[size_t(2 * i + 1)] = 0.3f * float(std::sin((index * kBlock + i) * 0.05));
    return block;
}

// The whole clip converted after the capture (what a clip without the WAV made while recording costs).
void BM_Resample120sClip(benchmark::State& state)
{
    auto tools = LinuxFacilities::makeLinuxAudioTools();
    const QString clip = temporaryDirectory() + QStringLiteral("/quenvale-bench-120s.caf");
    const QString wav = temporaryDirectory() + QStringLiteral("/quenvale-bench-120s.wav");
    {
        QString error;
        auto writer = tools->createClipWriter(clip, AudioFormat { kRate, 2 }, QString(), &error);
        if (!writer) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        for (int b = 0; b < 120 * 20; ++b)
            writer->write(blockAt(b).data(), kBlock);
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

// What is left to do after the key is released for a 120 s clip whose WAV was made while recording:
// closing the writer (the converter's tail, the file put in place).
void BM_ConversionAfterRelease120sClip(benchmark::State& state)
{
    auto tools = LinuxFacilities::makeLinuxAudioTools();
    const QString clip = temporaryDirectory() + QStringLiteral("/quenvale-bench-live.caf");
    const QString wav = temporaryDirectory() + QStringLiteral("/quenvale-bench-live.wav");
    std::vector<std::vector<float>> blocks;
    for (int b = 0; b < 120 * 20; ++b)
        blocks.push_back(blockAt(b));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(wav);
        QString error;
        auto writer = tools->createClipWriter(clip, AudioFormat { kRate, 2 }, wav, &error);
        if (!writer) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
        for (const auto& block : blocks)
            writer->write(block.data(), kBlock);
        state.ResumeTiming();
        writer->close();
        if (!QFile::exists(wav)) {
            state.SkipWithError("the WAV made while recording is missing");
            break;
        }
    }
    QFile::remove(clip);
    QFile::remove(wav);
}
BENCHMARK(BM_ConversionAfterRelease120sClip)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
