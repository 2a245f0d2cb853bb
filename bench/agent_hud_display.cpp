// From a hook request to the agent card on screen, under a private Xvfb display with openbox: the
// shipped hook script run by dash reaches the bridge socket, the controller reduces the session, and
// the presenter's panel is mapped and exposed. Milliseconds per request.
#include "BenchSmoke.h"
#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentHooksInstaller.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/hud/AgentCardPanel.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/HUDCardPresenter.h"
#include "core/SettingsKeys.h"
#include "overlay/NonActivatingPanel.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/FakeCardPlacement.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {
// Measures the time from starting the hook script to its card being exposed on a private X
// display. main starts Xvfb and openbox before it creates the QApplication, since the xcb platform
// connects to the display named in the environment. CardOnScreen then joins session store, bridge
// server, controller and presenter in this process, while the script runs as a child. The
// benchmark therefore has to keep processing events while it waits, which pumpUntil does. After
// each sample the request is denied and the card must go away before the next one starts.
bool pumpUntil(const std::function<bool()>& done, int ms = 30000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // With these flags the call returns when nothing is pending instead of sleeping, so the
        // condition is checked again at once and the wait adds little to the measured time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Peers {
    QProcess server;
    QProcess windowManager;
    QString display;
};

// Xvfb on the first free display (it names it on its standard output), then openbox on it.
bool startDisplay(Peers& peers)
{
    // The 1 after -displayfd is a file descriptor: Xvfb picks a free display and writes its number
    // to standard output, which QProcess captures.
    peers.server.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1440x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (!peers.server.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    QByteArray number;
    // The number may arrive in pieces, so output is gathered until the newline that ends it. An
    // output of "7" and a newline becomes the display ":7" below.
    while (!number.contains('\n') && !deadline.hasExpired()) {
        peers.server.waitForReadyRead(200);
        number += peers.server.readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return false;
    peers.display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only openbox gets the new display here; this process's own DISPLAY is changed later, in
    // main.
    environment.insert(QStringLiteral("DISPLAY"), peers.display);
    peers.windowManager.setProcessEnvironment(environment);
    peers.windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    return peers.windowManager.waitForStarted(5000);
}

void stopDisplay(Peers& peers)
{
    // The window manager is a client of the X server, so it is stopped first. A process that
    // ignores the polite request for five seconds is killed.
    for (QProcess* process : { &peers.windowManager, &peers.server }) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
}

// The card's panel: the presenter shows each render; nothing else is asked of it.
class PresentingPanel final : public AgentCardPanel {
public:
    explicit PresentingPanel(HUDCardPresenter& presenter)
        : m_presenter(presenter)
    {
    }
    void show(const AgentHUDRender& render) override { m_presenter.present(render); }
    void close() override { }
    bool visible() const override { return false; }
    bool closing() const override { return false; }
    bool animating() const override { return false; }
    std::optional<QRectF> screenFrame() const override { return std::nullopt; }
    bool foldToNotch(std::function<void()>) override { return false; }

private:
    // Held by reference, so the presenter must outlive the panel. CardOnScreen declares the
    // presenter before the controller, and members are destroyed in reverse order.
    HUDCardPresenter& m_presenter;
};

AgentHUDController::Roles presentingOn(HUDCardPresenter& presenter)
{
    AgentHUDController::Roles roles;
    roles.card = std::make_shared<PresentingPanel>(presenter);
    return roles;
}

// Member order matters: the server and the controller are built on the store, and the controller's
// roles on the presenter, so each must come after what it uses.
struct CardOnScreen {
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer server { store };
    HUDCardPresenter presenter { UserDefaults::standard(), QStringLiteral("bench"),
        std::make_shared<FakeCardPlacement>(), Clock::system(), Scheduler::main() };
    AgentHUDController controller { store, Clock::system(), nullptr, presentingOn(presenter), Scheduler::main(),
        UserDefaults::standard() };
    QString script;
    QString socket;

    bool start(const QString& home)
    {
        writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
        script = QDir(home).filePath(QStringLiteral("hooks/qv-hook.sh"));
        if (!AgentHooksInstaller::installHookScript(script))
            return false;
        socket = QDir(home).filePath(QStringLiteral("card.sock"));
        // A result that tests true means the bridge failed to start, the reverse of
        // installHookScript above.
        if (server.startBridge(socket))
            return false;
        presenter.alwaysExpanded = true;
        // The id must equal the session_id in the benchmark's payload, because the session is
        // entered here by hand.
        controller.model().connected.insert(QStringLiteral("bench-1"));
        controller.start(false);
        return true;
    }
    bool onScreen() const
    {
        // The order of the tests guards the pointers: the panel is used only once the presenter
        // reports it visible, and its window handle is null until a native window exists.
        // isExposed() then tells a window that is really showing from one that has merely been
        // asked to show.
        NonActivatingPanel* panel = presenter.panel();
        return presenter.panelVisible() && panel->windowHandle() && panel->windowHandle()->isExposed();
    }
};

void hookRequestToCardOnScreen(benchmark::State& state)
{
    // Built on the first call, when the QApplication already exists, and reused if the library
    // calls this function again, so setup stays out of the samples.
    static CardOnScreen* card = nullptr;
    static QTemporaryDir home;
    if (!card) {
        card = new CardOnScreen;
        if (!card->start(home.path())) {
            state.SkipWithError("the hook script or the bridge could not be set up");
            return;
        }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tells the script which socket to use; it must be the one the bridge was started on.
    environment.insert(QStringLiteral("QUENVALE_AGENT_SOCK"), card->socket);
    const QByteArray payload = R"({"hook_event_name":"PermissionRequest","session_id":"bench-1","cwd":"/work/p",)"
                               R"("tool_name":"Bash","tool_input":{"command":"npm run build"}})";
    for (auto _ : state) {
        QProcess hook;
        hook.setProcessEnvironment(environment);
        QElapsedTimer elapsed;
        // The clock starts before the process does, so launching dash is part of the result.
        elapsed.start();
        hook.start(QStringLiteral("dash"), { card->script });
        hook.write(payload);
        // Closing the channel gives the script an end of file on its standard input, so a read to
        // the end can finish.
        hook.closeWriteChannel();
        if (!pumpUntil([] { return card->onScreen(); })) {
            state.SkipWithError("the card never came on screen");
            return;
        }
        // Manual timing takes seconds: 45,000,000 ns is recorded as 0.045 and reported as 45 ms.
        // It is set before the denial, so the clean-up below is not counted.
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        card->controller.handleCardAction(QStringLiteral("deny"));
        // Both conditions are needed before the next pass. A panel still visible would satisfy
        // onScreen() at once and give a sample close to zero, and the hook process must have ended
        // before its QProcess is destroyed.
        if (!pumpUntil([&] { return hook.state() == QProcess::NotRunning && !card->presenter.panelVisible(); })) {
            state.SkipWithError("the hook script did not finish");
            return;
        }
    }
}
BENCHMARK(hookRequestToCardOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(20));
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Each variable gets its own path under the temporary folder, HOME becoming <temp>/HOME, so
    // the user's real settings stay out of the run. This comes before anything is launched because
    // child processes inherit these values.
    for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME" })
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
    Peers peers;
    if (!startDisplay(peers)) {
        std::fprintf(stderr, "Xvfb and openbox are needed (scripts/setup installs them)\n");
        stopDisplay(peers);
        return 1;
    }
    qputenv("DISPLAY", peers.display.toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    int status = 0;
    {
        // The inner scope destroys the application, and with it the connection to the X server,
        // before stopDisplay ends that server.
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    stopDisplay(peers);
    return status;
}
