// The memory the real program holds, read from /proc while it runs on a private display (Xvfb and openbox),
// with a private sound server, the backend and the stand-in speech server, for a returning user:
// - idleProgram: resident 20 s after launch, then after opening every section of the main window once
//   (clicked in its sidebar, as a user does) and back to the home page;
// - dictationSoak: 300 dictations with the shortcut held while a tone plays into the microphone, each
//   typed into a window of its own; resident after the first 50 and after all 300, and the growth.
// Smoke runs wait less and dictate a few times only, but still run the program itself.
#include "BenchSmoke.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "ResidentMemory.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainSidebar.h"
#include "mainwindow/SidebarRow.h"
#include "platform/Clock.h"
#include "platform/FrontmostApplication.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/BackendProcess.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/XvfbSession.h"
#include "BuildPaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const QString spoken = QStringLiteral("una prova della memoria");
// The length of the tone played into the microphone.
constexpr int toneSeconds = 60;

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
        if (!pulse->makeTone(tone, toneSeconds, 0.5))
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
    LogMark mark; // the log from the launch on
    QElapsedTimer sinceStart;
    std::unique_ptr<RunningProgram> program;

    [[nodiscard]] qint64 pid() const { return program->process.processId(); }
};

// The program launched for a case, or none with the case skipped and why.
std::unique_ptr<LaunchedProgram> launch(benchmark::State& state)
{
    QString error = desktop->error;
    auto launched = std::make_unique<LaunchedProgram>();
    if (error.isEmpty()) {
        launched->sinceStart.start();
        launched->program = std::make_unique<RunningProgram>(desktop->environment());
        if (!launched->program->process.waitForStarted(30000))
            error = QStringLiteral("the program did not start");
        else if (!launched->mark.waitFor(QStringLiteral("avvio: sequenza di lancio completata")))
            error = QStringLiteral("the launch did not end: ") + launched->mark.since().right(2000);
    }
    if (error.isEmpty())
        return launched;
    state.SkipWithError(error.toUtf8().constData());
    return nullptr;
}

void idleProgram(benchmark::State& state)
{
    const int idleSeconds = benchSmoke() ? 5 : 20;
    const int settleMs = benchSmoke() ? 600 : 2000;
    for (auto _ : state) {
        const auto launched = launch(state);
        if (!launched)
            return;
        if (!launched->mark.waitFor(QStringLiteral("finestra principale: mostrata"))) {
            state.SkipWithError("the launch did not open the main window");
            return;
        }
        settle(int(std::max<qint64>(0, idleSeconds * 1000 - launched->sinceStart.elapsed())));
        const qint64 idle = residentKiB(launched->pid());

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
        const auto token = std::make_shared<StoreAccountToken>(AuthTokenStore::shared());
        MainAppView layout(UserDefaults::standard(), Scheduler::main(), std::make_shared<MainNavigator>(),
            std::make_shared<ProgramMainWindowParts>(
                HistoryLearningObjects::production(token, UserDefaults::standard(), DesktopFacilities::loaded()),
                AccountObjects::production(UserDefaults::standard(),
                    SessionSyncObjects::production(token, UserDefaults::standard(), Scheduler::main()).uploader),
                nullptr));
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
        state.counters["seconds after launch"] = double(launched->sinceStart.elapsed()) / 1000;
        state.counters["idle resident MiB"] = mebibytes(idle);
        state.counters["resident MiB after every section"] = mebibytes(residentKiB(launched->pid()));
        state.counters["anonymous MiB after every section"] = mebibytes(statusKiB("RssAnon", launched->pid()));
    }
}
BENCHMARK(idleProgram)->Iterations(1)->Unit(benchmark::kSecond);

// The tone playing into the microphone across dictations: a new player starts well before the last one ends,
// so no dictation meets its end.
struct Speaker {
    std::unique_ptr<ChildProcess> player;
    QElapsedTimer playing;

    bool keepPlaying()
    {
        if (player && player->isRunning() && playing.elapsed() < (toneSeconds - 10) * 1000)
            return true;
        auto next = desktop->pulse->play(desktop->tone);
        if (!next || !desktop->pulse->waitUntilPlaying(*next))
            return false;
        player = std::move(next);
        playing.start();
        return true;
    }
};

enum class Dictated { typed, unheard, failed };

// One dictation as a speaker makes it: the shortcut held while the tone plays, released, and the text typed.
// Unheard when the program found the recording silent (a loaded machine's sound server can deliver silence for
// a moment); failed with failure when the program did not get through it.
Dictated dictateOnce(Speaker& speaker, QString* failure)
{
    if (!speaker.keepPlaying()) {
        *failure = QStringLiteral("the tone does not play");
        return Dictated::failed;
    }
    // A press right after a stop is taken for a bouncing key.
    settle(300);
    const LogMark mark;
    const XvfbSession& session = *desktop->session;
    // Held well past the start the program logged (the shortcut's own, or the bare Alt hold's promotion): a
    // release within the tap threshold of it (0.4 s) would leave the dictation running hands-free.
    const auto started = [&] {
        const QString log = mark.since();
        return log.contains(QStringLiteral("hotkey: hotkey PTT start")) || log.contains(QStringLiteral("→ start"));
    };
    if (!session.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }) || !waitFor(started)) {
        *failure = QStringLiteral("the shortcut started nothing: ") + mark.since().right(2000);
        return Dictated::failed;
    }
    settle(900);
    const QString typed = QStringLiteral("iniezione completata");
    const QString unheard = QStringLiteral("clip senza segnale scartata");
    QString log;
    if (!session.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }) || !waitFor([&] {
            log = mark.since();
            return log.contains(typed) || log.contains(unheard);
        })) {
        *failure = QStringLiteral("the dictation was not typed: ") + mark.since().right(2000);
        return Dictated::failed;
    }
    return log.contains(typed) ? Dictated::typed : Dictated::unheard;
}

void dictationSoak(benchmark::State& state)
{
    const int early = benchSmoke() ? 2 : 50;
    const int all = benchSmoke() ? 4 : 300;
    for (auto _ : state) {
        const auto launched = launch(state);
        if (!launched)
            return;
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
        failure.clear();
        Speaker speaker;
        qint64 afterEarly = 0;
        int unheard = 0;
        int refocused = 0;
        for (int done = 0; done < all;) {
            // The receiving window made the active one again when another took it, as the user would click it.
            if (const auto app = front->frontmost(); !app || app->pid != receiver->pid()) {
                if (refocused++ == 0)
                    std::fprintf(stderr, "before dictation %d the active window was %s's\n", done + 1,
                        app ? qPrintable(app->appId) : "nobody");
                if (!waitUntilActive(*desktop->session, *front, receiver->pid()))
                    failure = QStringLiteral("the receiving window could not be made the active one again");
            }
            const Dictated dictated = failure.isEmpty() ? dictateOnce(speaker, &failure) : Dictated::failed;
            if (dictated == Dictated::unheard && ++unheard > std::max(3, all / 10))
                failure = QStringLiteral("the microphone was heard silent %1 times").arg(unheard);
            if (dictated == Dictated::failed || !failure.isEmpty()) {
                state.SkipWithError(QStringLiteral("dictation %1: %2").arg(done + 1).arg(failure).toUtf8().constData());
                return;
            }
            if (dictated == Dictated::unheard)
                continue;
            ++done;
            // Read once the program is idle again, as at the end.
            if (done == early) {
                settle(1000);
                afterEarly = residentKiB(launched->pid());
            }
        }
        settle(1000);
        const qint64 afterAll = residentKiB(launched->pid());
        // A window of the program that takes the focus between the look at the active window and the press
        // gets that dictation instead: it was still made, only typed elsewhere.
        const QString text = readText(out);
        const qsizetype received = text.count(spoken, Qt::CaseInsensitive);
        if (received < all - refocused) {
            state.SkipWithError(QStringLiteral("the window received %1 of %2 dictations: %3")
                                    .arg(received)
                                    .arg(all)
                                    .arg(text.right(500))
                                    .toUtf8()
                                    .constData());
            return;
        }
        state.counters["dictations"] = all;
        state.counters["unheard, said again"] = unheard;
        state.counters["focus given back"] = refocused;
        state.counters["typed into the window"] = double(received);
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
    // The runtime folder too: the program finds its running copy there, and another run's copy must not answer.
    qputenv("HOME", home.path().toUtf8());
    for (const char* name :
        { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR" }) {
        const QString folder = QDir(home.path()).filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, folder.toUtf8());
    }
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
