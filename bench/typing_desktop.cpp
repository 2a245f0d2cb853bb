// What a long dictation of characters off the keyboard costs the rest of the desktop: 2,000 CJK characters and emoji
// typed into a real xterm (it takes no pings), then a new xterm opened. The window manager re-reads the keyboard map
// at every change of it and manages no new window meanwhile: the new terminal must be on screen within 2 s, else the
// case ends with an error. Counters: map_changes (the keyboard map changes the server told of during the typing and
// the giving back of the spare keys), window_ms (launch of the new terminal to its window managed and mapped) and
// typing_ms. Needs $DISPLAY with a window manager (scripts/bench gives Xvfb with openbox).
#include "platform/FrontmostApplication.h"
#include "platform/SyntheticTyper.h"
#include "platform/linux/LinuxFacilities.h"

#include "BenchSmoke.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

// 2,000 graphemes: CJK characters of everyday text (a few hundred distinct ones) with an emoji now and then.
QString cjkDictation(int iteration)
{
    QString text;
    for (int i = 0; i < 2000; ++i) {
        const char32_t cp = i % 40 == 39 ? char32_t(0x1F600 + (i / 40 + iteration) % 48)
                                         : char32_t(0x4E00 + ((i * 7919 + iteration * 131) % 400) * 3);
        text += QString::fromUcs4(&cp, 1);
    }
    return text;
}

// Counts the keyboard map changes the server tells of, on a connection of its own.
class MapChanges {
public:
    MapChanges()
        : m_display(XOpenDisplay(nullptr))
    {
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!m_display || !XkbQueryExtension(m_display, &opcode, &m_event, &error, &major, &minor))
            return;
        const unsigned long mask = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        XkbSelectEvents(m_display, XkbUseCoreKbd, mask, mask);
        XSync(m_display, False);
    }
    ~MapChanges()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    MapChanges(const MapChanges&) = delete;
    MapChanges& operator=(const MapChanges&) = delete;

    // The changes told of since the last call.
    int take()
    {
        if (!m_display)
            return -1;
        XSync(m_display, False);
        int count = 0;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            count += event.type == m_event ? 1 : 0;
        }
        return count;
    }

private:
    Display* m_display;
    int m_event = -1;
};

// A terminal whose shell writes what it reads to a file.
std::unique_ptr<QProcess> startXterm(const QString& out)
{
    auto xterm = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xterm->setProcessEnvironment(environment);
    xterm->start(QStringLiteral("xterm"),
        { QStringLiteral("-u8"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("stty -icanon; exec cat > \"$0\""), out });
    return xterm;
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void BM_NewWindowAfterACjkDictation(benchmark::State& state)
{
    QString error;
    auto typer = LinuxFacilities::makeX11SyntheticTyper(QString(), &error);
    auto front = LinuxFacilities::makeX11FrontmostApplication(QString(), &error);
    if (!typer || !front) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("typed.txt"));
    const auto active = [&](const QProcess& process) {
        const auto app = front->frontmost();
        return app && app->pid == process.processId();
    };
    auto xterm = startXterm(out);
    QDeadlineTimer focus(120000);
    while (!focus.hasExpired() && !active(*xterm))
        QThread::msleep(20);
    if (!active(*xterm)) {
        state.SkipWithError("the first xterm never became the active window");
        return;
    }
    MapChanges changes;
    QString expected;
    int iteration = 0;
    double windowMs = 0, typingMs = 0, mapChanges = 0;
    for (auto _ : state) {
        const QString text = cjkDictation(iteration++);
        changes.take();
        QElapsedTimer typing;
        typing.start();
        const auto result = typer->typeText(text, SyntheticTyper::Options {});
        typingMs += double(typing.elapsed());
        if (!result.complete()) {
            state.SkipWithError(result.error.toUtf8().constData());
            break;
        }
        expected += text;
        QDeadlineTimer arrival(120000);
        while (!arrival.hasExpired() && readAll(out).size() < expected.size())
            QThread::msleep(20);
        if (readAll(out) != expected) {
            state.SkipWithError("the terminal did not get the text as typed");
            break;
        }
        // The spare keys go back a moment after the typing: a dictation's changes end there.
        QThread::msleep(2500);
        mapChanges += changes.take();
        QElapsedTimer opening;
        opening.start();
        auto second = startXterm(dir.filePath(QStringLiteral("second-%1.txt").arg(iteration)));
        QDeadlineTimer managed(60000);
        while (!managed.hasExpired() && !active(*second))
            QThread::msleep(5);
        const qint64 took = opening.elapsed();
        windowMs += double(took);
        second->kill();
        second->waitForFinished(5000);
        if (took > 2000) {
            state.SkipWithError(QStringLiteral("the window manager mapped a new terminal %1 ms after the dictation")
                                    .arg(took)
                                    .toUtf8()
                                    .constData());
            break;
        }
        // The first terminal takes the keys again for the next round.
        QDeadlineTimer back(60000);
        while (!back.hasExpired() && !active(*xterm)) {
            QProcess::execute(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--pid"), QString::number(xterm->processId()),
                    QStringLiteral("windowactivate") });
            QThread::msleep(50);
        }
    }
    xterm->kill();
    xterm->waitForFinished(5000);
    const double rounds = std::max<double>(1, double(iteration));
    state.counters["map_changes"] = mapChanges / rounds;
    state.counters["window_ms"] = windowMs / rounds;
    state.counters["typing_ms"] = typingMs / rounds;
}
BENCHMARK(BM_NewWindowAfterACjkDictation)->Iterations(benchIterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
