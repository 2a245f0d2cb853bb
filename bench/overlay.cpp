// The dictating pill's frame at 60 Hz: the level read and smoothed, the waveform laid out and painted.
// A frame must stay far below 16.7 ms; the phase label measures one string more.
#include "overlay/CaretIndicatorPhase.h"
#include "overlay/PillLook.h"
#include "overlay/PillOverlayView.h"
#include "platform/UserDefaults.h"
#include "uikit/StillScheduler.h"

#include "OffscreenBenchMain.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Time moves one frame per read, so the waveform changes every frame as on screen; the frames are drawn here, so
// nothing is scheduled (stillFrames()).
class FrameClock final : public Clock {
public:
    QDateTime now() const override { return m_start.addMSecs(m_frames++ * 16); }
    std::chrono::milliseconds uptime() const override { return std::chrono::milliseconds(m_frames * 16); }

private:
    QDateTime m_start = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    mutable qint64 m_frames = 0;
};

void pillFrames(benchmark::State& state, std::optional<CaretIndicatorPhase> phase)
{
    static FrameClock clock;
    const double scale = double(state.range(0)) / 100.0;
    PillOverlayView view(UserDefaults::standard(), QSizeF(70 * scale, 28 * scale), 0, clock, stillFrames());
    int frame = 0;
    view.setLevelProvider([&frame] { return float(0.5 + 0.5 * std::sin(frame * 0.3)); });
    view.setThinking(phase, clock.now());
    view.setThinkingWords(phase ? std::optional(42) : std::nullopt);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        ++frame;
        image.fill(Qt::transparent);
        view.render(&image); // paintEvent: level read, smoothing, layout, painting
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PillWaveformFrame(benchmark::State& state)
{
    pillFrames(state, std::nullopt);
}
BENCHMARK(BM_PillWaveformFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PillPhaseFrame(benchmark::State& state)
{
    pillFrames(state, CaretIndicatorPhase::writing);
}
BENCHMARK(BM_PillPhaseFrame)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// The description alone: what a frame computes before any painting.
void BM_PillDescribe(benchmark::State& state)
{
    PillLook::Input input;
    input.size = QSizeF(70, 28);
    input.ink = Qt::white;
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 60;
        input.waveSeconds = t;
        input.level = PillLook::smoothLevel(input.level, 0.5 + 0.5 * std::sin(t * 9));
        benchmark::DoNotOptimize(PillLook::describe(input));
    }
}
BENCHMARK(BM_PillDescribe)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
