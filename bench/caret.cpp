// Cost of one caret lookup through AT-SPI (what the caret indicator pays at every refresh while
// recording): against a focused text field of our own test window, and against a focused window
// that exposes nothing (the walk ends at its deadline or when the tree runs out). Needs $DISPLAY
// (scripts/bench provides it); starts its own session bus and the test window.
#include "overlay/caret/CaretFontResolver.h"
#include "overlay/caret/CaretLocator.h"
#include "platform/CaretAccess.h"
#include "platform/ChildProcess.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/linux/LinuxFacilities.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include "OffscreenBenchMain.h"
#include "BuildPaths.h"

namespace {
struct Peers {
    std::unique_ptr<ChildProcess> bus;
    std::unique_ptr<ChildProcess> window;
    std::shared_ptr<CaretAccess> access;
    QString error;
};

QString waitForLine(const QString& path, ChildProcess& process)
{
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && process.isRunning()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            if (text.endsWith('\n'))
                return QString::fromUtf8(text.trimmed());
        }
        QThread::msleep(20);
    }
    return {};
}

Peers& peers()
{
    static Peers p = [] {
        Peers made;
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            made.error = QStringLiteral("no $DISPLAY");
            return made;
        }
        const QString dir
            = QDir::tempPath() + QStringLiteral("/qv-bench-caret-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(dir);
        ChildProcess::Options bus;
        bus.program = QStringLiteral("dbus-daemon");
        bus.arguments
            = { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") };
        bus.stdoutPath = dir + QStringLiteral("/bus");
        made.bus = ChildProcess::spawn(bus, &made.error);
        if (!made.bus)
            return made;
        const QString address = waitForLine(bus.stdoutPath, *made.bus);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        ChildProcess::Options window;
        window.program = QStringLiteral(QV_CARET_TEXT_WINDOW);
        window.arguments = { dir + QStringLiteral("/caret") };
        window.extraEnvironment = { { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb") },
            { QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1") } };
        window.stderrPath = dir + QStringLiteral("/window.log");
        made.window = ChildProcess::spawn(window, &made.error);
        if (!made.window) {
            made.error = QStringLiteral("the test window %1 could not be started: %2").arg(window.program, made.error);
            return made;
        }
        if (waitForLine(dir + QStringLiteral("/caret"), *made.window).isEmpty()) {
            // Say which: it ended (with its own last words), or it never exposed its field in time.
            const auto code = made.window->exitCode();
            QFile log(window.stderrPath);
            const QString said = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(300)).trimmed()
                                                                 : QString();
            made.error = code ? QStringLiteral("the test window ended with status %1: %2").arg(*code).arg(said)
                              : QStringLiteral("the test window did not show its text field within 60 s");
            return made;
        }
        if (auto frontmost = LinuxFacilities::makeX11FrontmostApplication(QString(), &made.error))
            Facility<FrontmostApplication>::install(std::move(frontmost));
        made.access = LinuxFacilities::makeAtSpiCaretAccess(&made.error);
        return made;
    }();
    return p;
}

CaretLocator::CaretDiagnosis locate()
{
    static std::set<qint64> asked;
    const CaretLocator::Screens screens { 768, { QVScreenBox { QRectF(0, 0, 1024, 768), QRectF(0, 0, 1024, 768) } } };
    return CaretLocator::locateCaret(
        { *peers().access, screens, CaretFontResolver::shared(), QDateTime::currentDateTime(), &asked }, {});
}

void BM_CaretLookupThroughAtSpi(benchmark::State& state)
{
    if (!peers().access) {
        state.SkipWithError(peers().error.toUtf8().constData());
        return;
    }
    // The window's tree reaches the bus shortly after the window: wait until the caret answers.
    const QDeadlineTimer ready(60000);
    while (locate().placement.strategy == CaretStrategy::pill && !ready.hasExpired())
        QThread::msleep(100);
    int found = 0;
    for (auto _ : state) {
        const auto diagnosis = locate();
        found += diagnosis.placement.strategy != CaretStrategy::pill;
        benchmark::DoNotOptimize(diagnosis);
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CaretLookupThroughAtSpi)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing exposed: the Null layer (no accessibility bus) answers at once, and the real layer with
// an application that is not on the bus walks the tree until its deadline (400 ms) at worst.
void BM_CaretLookupNothingExposed(benchmark::State& state)
{
    auto access = CaretAccess::makeNull();
    std::set<qint64> asked;
    const CaretLocator::Screens screens { 768, {} };
    for (auto _ : state)
        benchmark::DoNotOptimize(CaretLocator::locateCaret(
            { *access, screens, CaretFontResolver::shared(), QDateTime::currentDateTime(), &asked }, {}));
}
BENCHMARK(BM_CaretLookupNothingExposed)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // The font resolver reads the font database: an offscreen application with a fresh home.
    return runOffscreenBenchmarks(argc, argv);
}
