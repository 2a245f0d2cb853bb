// The screen context of a spoken instruction for a coding agent: the quick context and its enrichment
// with the desktop's reads (window title, selection, text before the caret), each started only
// before the 0.3 s deadline the controller sets. On an X display the reads are the real ones
// (the active window, the PRIMARY selection, the focused field); elsewhere they answer none.
#include "app/wiring/DesktopInjector.h"
#include "platform/DesktopFacilities.h"
#include "platform/PlatformLoader.h"
#include "platform/UserDefaults.h"
#include "voiceagent/ScreenContextSource.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>

namespace {

void BM_StructureContextCapture(benchmark::State& state)
{
    double worstMs = 0;
    const auto screen = ScreenContextSource::production(makeDesktopInjector(DesktopFacilities::loaded()), UserDefaults::standard());
    for (auto _ : state) {
        const QDateTime start = QDateTime::currentDateTimeUtc();
        const StructureContext initial = screen->initial(AgentKind::claude, QStringLiteral("/srv/app"));
        const StructureContext enriched = screen->enrich(initial, start.addMSecs(300));
        benchmark::DoNotOptimize(enriched);
        worstMs = std::max(worstMs, double(start.msecsTo(QDateTime::currentDateTimeUtc())));
    }
    state.counters["deadline_ms"] = 300;
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_StructureContextCapture)->UseRealTime()->Unit(benchmark::kMillisecond);

// The cleaning of every field, on a selection at its 600-character limit.
void BM_StructureContextCleaning(benchmark::State& state)
{
    const QString selection = QString(700, QLatin1Char('x')) + QStringLiteral("\r\n\"\"\"\"\u00A0");
    for (auto _ : state)
        benchmark::DoNotOptimize(StructureContext::clean(selection, 600));
}
BENCHMARK(BM_StructureContextCleaning)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadPlatformFacilities();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
