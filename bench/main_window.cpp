// Opening the main window: from the first show of its controller to the window's first paint; and the memory held
// once every section was opened.
#include "OffscreenBenchMain.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainWindowController.h"
#include "mainwindow/MainSection.h"
#include "mainwindow/QVTitlebarZoomWindow.h"

#include "ResidentMemory.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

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
        const auto token = std::make_shared<StoreAccountToken>(AuthTokenStore::shared());
        MainWindowController controller(UserDefaults::standard(), Scheduler::main(), std::make_shared<MainNavigator>(),
            std::make_shared<ProgramMainWindowParts>(
                HistoryLearningObjects::production(token, UserDefaults::standard(), DesktopFacilities::loaded()),
                AccountObjects::production(UserDefaults::standard(),
                    SessionSyncObjects::production(token, UserDefaults::standard(), Scheduler::main()).uploader),
                nullptr));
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

// Resident memory after opening every section of the window once, as the program builds it, each left to
// settle (its pictures drawn, its first data read), and back to the home page: what an idle program holds
// after a look around. The window's pages are made anew at each opening, so what stays is what they keep.
void BM_MemoryAfterOpeningEverySection(benchmark::State& state)
{
    const auto settle = [] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    for (auto _ : state) {
        const auto token = std::make_shared<StoreAccountToken>(AuthTokenStore::shared());
        MainWindowController controller(UserDefaults::standard(), Scheduler::main(), std::make_shared<MainNavigator>(),
            std::make_shared<ProgramMainWindowParts>(
                HistoryLearningObjects::production(token, UserDefaults::standard(), DesktopFacilities::loaded()),
                AccountObjects::production(UserDefaults::standard(),
                    SessionSyncObjects::production(token, UserDefaults::standard(), Scheduler::main()).uploader),
                nullptr));
        controller.show(MainSection::dictation);
        settle();
        const qint64 before = residentKiB();
        for (MainSection section : MainSections::allCases) {
            controller.show(section);
            settle();
        }
        controller.show(MainSection::dictation);
        settle();
        state.counters["resident MiB"] = double(residentKiB()) / 1024;
        state.counters["MiB added by the sections"] = double(residentKiB() - before) / 1024;
        controller.hide();
    }
}
BENCHMARK(BM_MemoryAfterOpeningEverySection)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
