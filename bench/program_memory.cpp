// The memory the real program holds, read from /proc while it runs on a private display (Xvfb and openbox),
// with a private sound server, the backend and the stand-in speech server, for a returning user:
// - idleProgram: resident 20 s after launch, then after opening every section of the main window once
//   (clicked in its sidebar, as a user does) and back to the home page;
// - dictationSoak: 300 dictations with the shortcut held while a tone plays into the microphone, each
//   typed into a window of its own; resident after the first 50 and after all 300, and the growth.
// Smoke runs wait less and dictate a few times only, but still run the program itself.
#include "BenchSmoke.h"
#include "ResidentMemory.h"
#include "app/MainWindowPages.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainSidebar.h"
#include "mainwindow/SidebarRow.h"
#include "platform/FrontmostApplication.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/BackendProcess.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/XvfbSession.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const QString spoken = QStringLiteral("una prova della memoria");

// The peers every case shares, started once around the run: the display, the sound server with a tone to play
// into its microphone, and the backend the user is signed in to.
struct Desktop {
    std::unique_ptr<XvfbSession> session;
    std::unique_ptr<PulseServer> pulse;
    std::unique_ptr<BackendProcess> backend;
    QString tone;
    QString error;

    bool start()
    {
        for (const char* program : { "Xvfb", "openbox", "xdotool", "pulseaudio", "pactl", "ffmpeg" })
            if (!haveProgram(QString::fromLatin1(program)))
                return fail(QString::fromLatin1(program) + QStringLiteral(" is needed (scripts/setup installs it)"));
        if (!QFileInfo(QStringLiteral(QV_STANDIN_BIN "/whisper-server")).isExecutable())
            return fail(QStringLiteral("the stand-in speech server is not built"));
        session = std::make_unique<XvfbSession>();
        if (!session->isRunning())
            return fail(session->error());
        pulse = std::make_unique<PulseServer>();
        if (!pulse->isRunning())
            return fail(pulse->error());
        tone = testHome() + QStringLiteral("/soak-tone.wav");
        if (!pulse->makeTone(tone, 60, 0.5))
            return fail(QStringLiteral("the tone could not be written (ffmpeg)"));
        backend = std::make_unique<BackendProcess>();
        if (!backend->start())
            return fail(backend->error());
        QString failure;
        if (!signInOnBackend(*backend, QStringLiteral("memoria@example.com"), &failure)
            || !becomeReturningUser(&failure))
            return fail(failure);
        return true;
    }
    void stop()
    {
        backend.reset();
        pulse.reset();
        session.reset();
    }
    bool fail(const QString& why)
    {
        error = why;
        return false;
    }

    // The program's environment: this display, the backend, the microphone of the private sound server and the
    // stand-in speech server (found on PATH), which answers every dictation with the same words.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = programEnvironment(session->displayName(), backend.get());
        env.insert(QStringLiteral("PULSE_SERVER"), pulse->address());
        env.insert(QStringLiteral("PATH"), QStringLiteral(QV_STANDIN_BIN ":") + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("STANDIN_WHISPER_REPLY"), QStringLiteral("{\"text\":\" %1\"}").arg(spoken));
        return env;
    }
};

Desktop* desktop = nullptr;

double mebibytes(qint64 kib)
{
    return double(kib) / 1024;
}

// Lets the event loop run for a while.
void settle(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The program started for one case and past its launch; stopped with the case.
struct LaunchedProgram {
    QElapsedTimer sinceStart;
    std::unique_ptr<RunningProgram> program;
    QString error;

    explicit LaunchedProgram(const LogMark& mark)
    {
        sinceStart.start();
        program = std::make_unique<RunningProgram>(desktop->environment());
        if (!program->process.waitForStarted(30000))
            error = QStringLiteral("the program did not start");
        else if (!mark.waitFor(QStringLiteral("avvio: sequenza di lancio completata")))
            error = QStringLiteral("the launch did not end: ") + mark.since().right(2000);
    }
    [[nodiscard]] qint64 pid() const { return program->process.processId(); }
};

void idleProgram(benchmark::State& state)
{
    if (!desktop->error.isEmpty()) {
        state.SkipWithError(desktop->error.toUtf8().constData());
        return;
    }
    const int idleSeconds = benchSmoke() ? 5 : 20;
    const int settleMs = benchSmoke() ? 600 : 2000;
    for (auto _ : state) {
        const LogMark mark;
        LaunchedProgram launched(mark);
        if (!launched.error.isEmpty()) {
            state.SkipWithError(launched.error.toUtf8().constData());
            return;
        }
        if (!mark.waitFor(QStringLiteral("finestra principale: mostrata"))) {
            state.SkipWithError("the launch did not open the main window");
            return;
        }
        settle(int(std::max<qint64>(0, idleSeconds * 1000 - launched.sinceStart.elapsed())));
        const qint64 idle = residentKiB(launched.pid());

        // Other windows of the program may carry the same title: the main window is the one of its size.
        std::optional<std::pair<QString, QRect>> found;
        if (!waitFor([&] {
                found = findWindow(*desktop->session, programWindows, [](const QRect& r) { return r.width() >= 900; });
                return found.has_value();
            })) {
            state.SkipWithError("the main window is not on the display");
            return;
        }
        // The same view, laid out here at the window's size, tells where its sidebar rows are.
        MainWindowHooks hooks;
        hooks.pages = MainWindowPages::factory();
        MainAppView layout(hooks);
        layout.resize(found->second.size());
        layout.show();
        QCoreApplication::processEvents();
        // The home page is open already; it is opened again last, as a user going back to it.
        auto sections = QList<MainSection>(MainSections::allCases.begin() + 1, MainSections::allCases.end());
        sections.append(MainSection::dictation);
        for (MainSection section : sections) {
            const LogMark opened;
            if (!clickIn(*desktop->session, found->first, centreIn(&layout, layout.sidebar()->rowFor(section)))
                || !opened.waitFor(QStringLiteral("finestra principale: sezione ") + MainSections::rawValue(section))) {
                state.SkipWithError(("the section did not open: " + MainSections::rawValue(section)).toUtf8().constData());
                return;
            }
            settle(settleMs);
        }
        state.counters["seconds after launch"] = double(launched.sinceStart.elapsed()) / 1000;
        state.counters["idle resident MiB"] = mebibytes(idle);
        state.counters["resident MiB after every section"] = mebibytes(residentKiB(launched.pid()));
        state.counters["anonymous MiB after every section"] = mebibytes(statusKiB("RssAnon", launched.pid()));
    }
}
BENCHMARK(idleProgram)->Iterations(1)->Unit(benchmark::kSecond);

// One dictation as a speaker makes it: the shortcut held while the tone plays, released, and the text typed.
// False with failure when the program did not get through it.
bool dictateOnce(std::unique_ptr<ChildProcess>& player, QString* failure)
{
    // The tone plays on across dictations; a new one starts when it has ended.
    if (!player || !player->isRunning()) {
        player = desktop->pulse->play(desktop->tone);
        if (!player || !desktop->pulse->waitUntilPlaying(*player)) {
            *failure = QStringLiteral("the tone does not play");
            return false;
        }
    }
    // A press right after a stop is taken for a bouncing key.
    settle(300);
    const LogMark mark;
    const XvfbSession& session = *desktop->session;
    if (!session.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") })
        || !mark.waitFor(QStringLiteral("PTT start"))) {
        *failure = QStringLiteral("the shortcut started nothing: ") + mark.since().right(2000);
        return false;
    }
    settle(700);
    if (!session.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") })
        || !mark.waitFor(QStringLiteral("iniezione completata"))) {
        *failure = QStringLiteral("the dictation was not typed: ") + mark.since().right(2000);
        return false;
    }
    return true;
}

void dictationSoak(benchmark::State& state)
{
    if (!desktop->error.isEmpty()) {
        state.SkipWithError(desktop->error.toUtf8().constData());
        return;
    }
    const int early = benchSmoke() ? 2 : 50;
    const int all = benchSmoke() ? 4 : 300;
    for (auto _ : state) {
        const LogMark mark;
        LaunchedProgram launched(mark);
        if (!launched.error.isEmpty()) {
            state.SkipWithError(launched.error.toUtf8().constData());
            return;
        }
        QString failure;
        const auto front = LinuxFacilities::makeX11FrontmostApplication(desktop->session->displayName(), &failure);
        if (!front) {
            state.SkipWithError(failure.toUtf8().constData());
            return;
        }
        // The window the text goes to, made the active one once the program's own windows are up.
        settle(1500);
        const QString out = testHome() + QStringLiteral("/soak-received.txt");
        QFile::remove(out);
        const auto receiver = startTextReceiver(*desktop->session, *front, out, QStringLiteral("QvSoak"));
        if (!receiver) {
            state.SkipWithError("the receiving window never became the active one");
            return;
        }
        std::unique_ptr<ChildProcess> player;
        qint64 afterEarly = 0;
        for (int done = 0; done < all; ++done) {
            if (!dictateOnce(player, &failure)) {
                failure = QStringLiteral("dictation %1: ").arg(done + 1) + failure;
                state.SkipWithError(failure.toUtf8().constData());
                return;
            }
            if (done + 1 == early)
                afterEarly = residentKiB(launched.pid());
        }
        // The last text reaches the window, and the program is idle again, before the count.
        settle(1000);
        const qint64 afterAll = residentKiB(launched.pid());
        const QString text = readText(out);
        const qsizetype received = text.count(spoken, Qt::CaseInsensitive);
        if (received != all) {
            state.SkipWithError(QStringLiteral("the window received %1 of %2 dictations: %3")
                                    .arg(received)
                                    .arg(all)
                                    .arg(text.right(500))
                                    .toUtf8()
                                    .constData());
            return;
        }
        state.counters["dictations"] = all;
        state.counters["resident MiB after the first"] = mebibytes(afterEarly);
        state.counters["first"] = early;
        state.counters["resident MiB after all"] = mebibytes(afterAll);
        state.counters["growth MiB"] = mebibytes(afterAll - afterEarly);
        state.counters["growth KiB per dictation"] = double(afterAll - afterEarly) / (all - early);
    }
}
BENCHMARK(dictationSoak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // Never the user's own settings, history or log; the program started shares this home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME" })
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
    qputenv("QV_SOURCE_DIR", QV_SOURCE_DIR);
    qputenv("QV_BINARY_DIR", QV_BINARY_DIR);
    // The stand-in servers stand in the program's resources; model files come from a port nobody answers on.
    qputenv("QUENVALE_RESOURCES", QV_BINARY_DIR "/tests/engines/standin-resources");
    qputenv("QUENVALE_MODEL_HUB_BASE", QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort()).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Desktop peers;
    if (!peers.start())
        std::fprintf(stderr, "%s\n", qPrintable(peers.error));
    desktop = &peers;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    peers.stop();
    return 0;
}
