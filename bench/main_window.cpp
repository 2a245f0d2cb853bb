// Opening the main window: from the first show of its controller to the window's first paint.
#include "OffscreenBenchMain.h"
#include "app/MainWindowPages.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainWindowController.h"
#include "mainwindow/QVTitlebarZoomWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

namespace {

// Notes the first paint that reaches the window's root view.
class FirstPaint final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Each iteration makes a new window, as the program's first "Open Quenvale" does, with the shell's pages.
void openUntilFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        MainWindowHooks hooks;
        hooks.pages = MainWindowPages::factory();
        MainWindowController controller(hooks);
        FirstPaint paint;
        QElapsedTimer elapsed;
        elapsed.start();
        controller.show();
        controller.view()->installEventFilter(&paint);
        while (!paint.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        controller.hide();
    }
}

void BM_OpenMainWindowEmptyHistory(benchmark::State& state)
{
    openUntilFirstPaint(state);
}
BENCHMARK(BM_OpenMainWindowEmptyHistory)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
