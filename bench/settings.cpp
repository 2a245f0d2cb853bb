// Opening the settings window on each page, in milliseconds to the page's first paint: a fresh window
// (the first open of a run) and an open window switched to the page.
#include "OffscreenBenchMain.h"
#include "account/AuthSession.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsPageIds.h"
#include "settings/SettingsWindowController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

const QString& pageAt(std::int64_t index)
{
    return SettingsPageIds::knownIds().at(int(index));
}

// Runs the event loop until the page reported its first paint.
double showAndTime(SettingsWindowController& controller, const QString& page)
{
    bool painted = false;
    const auto connection
        = QObject::connect(&controller, &SettingsWindowController::pageFirstPainted, [&](const QString& id) {
              painted = painted || id == canonicalSettingsTab(page) || id == SettingsPageIds::general;
          });
    QElapsedTimer timer;
    timer.start();
    controller.show(page);
    while (!painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);
    return seconds;
}

void BM_OpenFreshWindowOnPage(benchmark::State& state)
{
    const QString page = pageAt(state.range(0));
    for (auto _ : state) {
        SettingsNavigator navigator;
        SettingsWindowController controller(navigator, AuthSession::shared());
        state.SetIterationTime(showAndTime(controller, page));
    }
    state.SetLabel(page.toStdString());
}

void BM_SwitchOpenWindowToPage(benchmark::State& state)
{
    const QString page = pageAt(state.range(0));
    SettingsNavigator navigator;
    SettingsWindowController controller(navigator, AuthSession::shared());
    (void)showAndTime(controller, SettingsPageIds::team);
    for (auto _ : state) {
        state.SetIterationTime(showAndTime(controller, page));
        (void)showAndTime(controller, page == SettingsPageIds::team ? SettingsPageIds::sounds : SettingsPageIds::team);
    }
    state.SetLabel(page.toStdString());
}

void everyPage(benchmark::internal::Benchmark* bench)
{
    for (int i = 0; i < 11; ++i)
        bench->Arg(i);
    bench->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenFreshWindowOnPage)->Apply(everyPage);
BENCHMARK(BM_SwitchOpenWindowToPage)->Apply(everyPage);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
