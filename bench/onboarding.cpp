// The onboarding window from nothing to its first step painted: the window, the root view with the
// sign-up step's illustrations, laid out and rendered once.
#include "OffscreenBenchMain.h"

#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingWindowController.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {
void BM_OnboardingWindowToFirstStepPainted(benchmark::State& state)
{
    QImage image(QSize(1200, 786), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        OnboardingWindowController controller(OnboardingHost::makeNull(UserDefaults::standard(), Scheduler::main()));
        controller.show();
        QWidget* window = controller.window();
        window->grab(); // lays out and paints every child once
        window->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OnboardingWindowToFirstStepPainted)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
