// What a long dictation of characters off the keyboard costs the rest of the desktop: 2,000 CJK characters and emoji
// typed into a real xterm (it takes no pings), then a new xterm opened. The window manager re-reads the keyboard map
// at every change of it and manages no new window meanwhile: the new terminal must hold the keys within 2 s, else the
// case ends with an error. Counters: map_changes (the keyboard map changes the server told of during the typing and
// the giving back of the spare keys), window_ms (launch of the new terminal to its window managed, mapped and given
// the keys), typing_ms and per_grapheme_ms. Needs $DISPLAY with a window manager (scripts/bench gives Xvfb with openbox).
#include "platform/SyntheticTyper.h"

#include "BenchSmoke.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

// Last: Xlib's macros (None, Status) break Qt's headers.
#include "FocusedXterm.h"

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

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void BM_NewWindowAfterACjkDictation(benchmark::State& state)
{
    auto [typer, front] = x11TypingFacilities(state);
    if (!typer || !front)
        return;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("typed.txt"));
    QProcess xterm;
    if (!startFocusedXterm(xterm, out, *front)) {
        state.SkipWithError("the first xterm never took the keys");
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
        QProcess second;
        startXterm(second, dir.filePath(QStringLiteral("second-%1.txt").arg(iteration)));
        const bool managed = waitUntilItHoldsTheKeys(second, *front, 60000);
        const qint64 took = opening.elapsed();
        windowMs += double(took);
        second.kill();
        second.waitForFinished(5000);
        if (!managed || took > 2000) {
            state.SkipWithError(QStringLiteral("the window manager gave a new terminal the keys %1 ms after the "
                                               "dictation")
                                    .arg(took)
                                    .toUtf8()
                                    .constData());
            break;
        }
        // The first terminal takes the keys again for the next round.
        QDeadlineTimer back(60000);
        FocusedClient focused;
        while (!back.hasExpired() && !holdsTheKeys(xterm, *front, focused)) {
            QProcess::execute(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--pid"), QString::number(xterm.processId()),
                    QStringLiteral("windowactivate") });
            QThread::msleep(50);
        }
    }
    xterm.kill();
    xterm.waitForFinished(5000);
    const double rounds = std::max<double>(1, double(iteration));
    state.counters["map_changes"] = mapChanges / rounds;
    state.counters["window_ms"] = windowMs / rounds;
    state.counters["typing_ms"] = typingMs / rounds;
    // Milliseconds per grapheme at the default pace (1 ms after each).
    state.counters["per_grapheme_ms"] = typingMs / rounds / 2000;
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
