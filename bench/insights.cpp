// The insights screen over a full history: from construction through loading to its first paint,
// and the highlights card rendered to PNG for sharing.
#include "OffscreenBenchMain.h"

#include "history/InsightsSources.h"
#include "history/InsightsComputation.h"
#include "history/TranscriptionHistoryStore.h"
#include "insights/HighlightsSharing.h"
#include "insights/InsightsView.h"
#include "insights/SyntheticHistory.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A history file of count dictations, written directly.
QString writeHistory(const QString& folder, int count)
{
    const QString path = folder + QStringLiteral("/history.jsonl");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (const TranscriptionRecord& record : SyntheticHistory::records(QDateTime::currentDateTimeUtc(), count, 25)) {
        file.write(encodeHistoryLine(record));
        file.write("\n");
    }
    return path;
}

// The screen reads the benchmark's history; no counters, no other devices.
class StoreSources final : public InsightsSources {
public:
    // Keeps a reference to the store, so the store must outlive this object and each copy of the
    // services that shares it.
    StoreSources(TranscriptionHistoryStore& store, QString remoteCacheFile)
        : m_store(store)
        , m_remoteCacheFile(std::move(remoteCacheFile))
    {
    }
    // Returned by value, so the caller gets a list of its own.
    std::vector<TranscriptionRecord> records() override { return m_store.records(); }
    LifetimeStats localStats() override { return {}; }
    QString remoteCacheFile() override { return m_remoteCacheFile; }
    // The figures stay as written for the whole run.
    void onFiguresChanged(QObject*, const std::function<void()>&) override { }

private:
    TranscriptionHistoryStore& m_store;
    QString m_remoteCacheFile;
};

void BM_InsightsScreenFirstPaint(benchmark::State& state)
{
    QTemporaryDir folder;
    TranscriptionHistoryStore store(writeHistory(folder.path(), int(state.range(0))), 2000, 30);
    (void)store.records(); // the store reads its file once; the screen then reads memory
    // Starts from the program's set of services; the lines below replace the parts that would
    // bring in other data or icons. This has to be finished before the loop, as each view is
    // constructed from it.
    InsightsView::Services services = InsightsView::Services::program(InsightsLoader::unread(), UserDefaults::standard(), Scheduler::main());
    services.sources = std::make_shared<StoreSources>(store, folder.filePath(QStringLiteral("lifetime-remote.json")));
    services.screenshotMode = true;
    services.appIcons = std::make_shared<NullAppIconSource>();
    for (auto _ : state) {
        // A new view each time, so construction and destruction are part of the measured time.
        InsightsView view(std::nullopt, false, services);
        view.resize(940, 720);
        QEventLoop loop;
        // Connected before reload() so the signal cannot be missed. It must still arrive from the
        // event loop: a quit() that comes before exec() has no effect, and exec() would then wait
        // on.
        QObject::connect(&view, &InsightsView::reloaded, &loop, &QEventLoop::quit);
        view.reload(false);
        loop.exec();
        // Same size as the view, so the whole screen is painted.
        QImage image(940, 720, QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        // Guards against timing an empty or partly loaded screen: with the argument 2000, the view
        // must report 2,000 dictations.
        if (view.data().totalDictations != state.range(0))
            state.SkipWithError("the screen did not load every record");
    }
}
BENCHMARK(BM_InsightsScreenFirstPaint)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_HighlightsPNG(benchmark::State& state)
{
    const auto records = SyntheticHistory::records(QDateTime::currentDateTimeUtc(), 2000, 90);
    // Computed once outside the loop, so only the drawing and PNG encoding are timed. UTC keeps
    // the machine's time zone out of the figures.
    const HighlightsData data(
        computeInsights(records, std::nullopt, QTimeZone::utc(), QDateTime::currentDateTimeUtc()));
    for (auto _ : state) {
        const auto png = HighlightsSharing::renderHighlightsPNG(data, HighlightsCardColor::blue, QStringLiteral("it"));
        // The error ends the loop at its next check; the rest of this pass still runs.
        if (!png)
            state.SkipWithError("the card could not be rendered");
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_HighlightsPNG)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The insights view is a widget and needs a Qt application object before it is constructed,
    // which the plain benchmark main does not create.
    return runOffscreenBenchmarks(argc, argv);
}
