// One frame of the agent-mode film: the scene brought to a moment and painted at the explainer's size.
#include "OffscreenBenchMain.h"

#include "onboarding/showcase/AgenticDemoView.h"
#include "platform/UserDefaults.h"
#include "uikit/StillClock.h"
#include "uikit/StillScheduler.h"

#include <QImage>
#include <QPainter>

namespace {
void BM_AgentFilmFrame(benchmark::State& state)
{
    StillClock clock(QDateTime(QDate(2026, 9, 15), QTime(9, 41)), std::chrono::seconds(1));
    AgenticDemoView view(nullptr, UserDefaults::standard(), clock, stillFrames());
    view.resize(512, 320);
    QImage image(QSize(1024, 640), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    double t = 0;
    for (auto _ : state) {
        // A beat of a 60 Hz display, through the loop's busiest moments.
        t = std::fmod(t + 1.0 / 60, 16);
        view.apply(t);
        QPainter painter(&image);
        view.paintScene(painter, QRectF(0, 0, 512, 320));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_AgentFilmFrame)->Unit(benchmark::kMillisecond);

void BM_AgentFilmSceneDescription(benchmark::State& state)
{
    double t = 0;
    for (auto _ : state) {
        t = std::fmod(t + 1.0 / 60, 16);
        benchmark::DoNotOptimize(AgenticDemoScene::frameAt(t, QSizeF(400, 150)));
        benchmark::DoNotOptimize(claudeDemoLines(t, true));
        benchmark::DoNotOptimize(codexDemoLines(t));
    }
}
BENCHMARK(BM_AgentFilmSceneDescription);
} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
