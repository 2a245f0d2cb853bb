// Opening the settings window on each page, in milliseconds to the page's first paint: a fresh window
// (the first open of a run) and an open window switched to the page.
#include "OffscreenBenchMain.h"
#include "account/AuthSession.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsPageIds.h"
#include "settings/SettingsWindowController.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <optional>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 paintDeadlineMs = 10000;

const QString& pageAt(std::int64_t index)
{
    return SettingsPageIds::knownIds().at(int(index));
}

// Runs the event loop until the page reported its first paint; nullopt when it never did (a page that
// was already shown is not painted anew, so a case must always switch to another page).
std::optional<double> showAndTime(SettingsWindowController& controller, const QString& page)
{
    bool painted = false;
    const auto connection
        = QObject::connect(&controller, &SettingsWindowController::pageFirstPainted, [&](const QString& id) {
              painted = painted || id == canonicalSettingsTab(page) || id == SettingsPageIds::general;
          });
    QElapsedTimer timer;
    timer.start();
    controller.show(page);
    while (!painted && timer.elapsed() < paintDeadlineMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);
    if (!painted)
        return std::nullopt;
    return seconds;
}

void skipUnpainted(benchmark::State& state, const QString& page)
{
    state.SkipWithError(QStringLiteral("the page \"%1\" was not painted within %2 ms")
                            .arg(page)
                            .arg(paintDeadlineMs)
                            .toUtf8()
                            .constData());
}

// The iteration's time, or the case ended with the page's name when it was not painted in time (false).
bool record(benchmark::State& state, const std::optional<double>& seconds, const QString& page)
{
    if (!seconds) {
        skipUnpainted(state, page);
        return false;
    }
    state.SetIterationTime(*seconds);
    return true;
}

void BM_OpenFreshWindowOnPage(benchmark::State& state)
{
    const QString page = pageAt(state.range(0));
    for (auto _ : state) {
        SettingsNavigator navigator;
        SettingsHost host(UserDefaults::standard(), Scheduler::main());
        AuthSession session { AuthSession::Collaborators { .defaults = &UserDefaults::standard() } };
        SettingsWindowController controller(navigator, session, host);
        if (!record(state, showAndTime(controller, page), page))
            break;
    }
    state.SetLabel(page.toStdString());
}

void BM_SwitchOpenWindowToPage(benchmark::State& state)
{
    const QString page = pageAt(state.range(0));
    SettingsNavigator navigator;
    SettingsHost host(UserDefaults::standard(), Scheduler::main());
    AuthSession session { AuthSession::Collaborators { .defaults = &UserDefaults::standard() } };
    SettingsWindowController controller(navigator, session, host);
    // Every timed switch starts on another page than the one switched to.
    const QString other = page == SettingsPageIds::team ? SettingsPageIds::sounds : SettingsPageIds::team;
    if (!showAndTime(controller, other)) {
        skipUnpainted(state, other);
        return;
    }
    for (auto _ : state) {
        if (!record(state, showAndTime(controller, page), page))
            break;
        if (!showAndTime(controller, other)) {
            skipUnpainted(state, other);
            break;
        }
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
