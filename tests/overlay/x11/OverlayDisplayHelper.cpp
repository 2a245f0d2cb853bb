// qv_overlay_display_helper: the bar home on a real X display, driven line by line on stdin the way the
// delegate drives its home during a dictation:
//   activate | start (recording) | process (transcribing) | end (idle) | drag | drop | state | quit
// After each line it answers one line on stdout:
//   state resting=<0|1> pill=<0|1> resting=<x,y,w,h> pill=<x,y,w,h> morph=<t> bar=<window> veils=<window,...>
// with the panels' frames in the display's own (y-down) coordinates and the X windows of the bar (the
// drag badge while dragged) and of the drop-target veils.
#include "app/shell/AgentObjects.h"
#include "platform/DesktopFacilities.h"
#include "engines/EngineEnvironment.h"
#include "app/wiring/DesktopInjector.h"
#include "app/wiring/HUDAgentCardStatus.h"
#include "app/wiring/OverlayHomeControl.h"
#include "core/SettingsKeys.h"
#include "dictation/DictationState.h"
#include "overlay/CaretIndicatorControl.h"
#include "overlay/DictationOverlay.h"
#include "overlay/DragTargetsOverlay.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/NotchOverlayControl.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyTap.h"
#include "platform/UserDefaults.h"
#include "support/FakeBarReadiness.h"
#include "support/FakeNotchedScreen.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {
// The text holds no spaces, because the reader takes each value as one run of non-space
// characters. A missing panel gives "none", which has no commas and so reads back as an empty
// rectangle.
QString frameText(const NonActivatingPanel* panel)
{
    if (!panel)
        return QStringLiteral("none");
    const QRect g = panel->geometry();
    return QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// winId() creates the native window if the widget has none yet, so asking for the state can itself
// bring an X window into being. "none" reads back as 0, which is no valid window id.
QString windowText(const QWidget* window)
{
    return window ? QString::number(window->winId()) : QStringLiteral("none");
}

// The views are widgets inside the veils, so window() climbs to the top-level one, the window the
// stacking order lists. Without drop targets the answer is "none", which keeps the field from
// being empty.
QString veilWindows(const DictationOverlay& overlay)
{
    QStringList windows;
    if (const DragTargetsOverlay* veils = overlay.dragTargets())
        for (const QWidget* view : veils->views())
            windows << windowText(view->window());
    return windows.isEmpty() ? QStringLiteral("none") : windows.join(u',');
}

// The keys resting and pill each occur twice, first as flags and then as frames, so the reader
// tells them apart by position. Changing the order or the names here means changing the pattern in
// the display test as well.
void answer(const OverlayHomeControl& home)
{
    const DictationOverlay& overlay = home.overlay();
    const QString line = QStringLiteral("state resting=%1 pill=%2 resting=%3 pill=%4 morph=%5 bar=%6 veils=%7\n")
                             .arg(overlay.restingVisible() ? 1 : 0)
                             .arg(overlay.pillVisible() ? 1 : 0)
                             .arg(frameText(overlay.restingPanel()), frameText(overlay.pillPanel()))
                             .arg(overlay.morphT(), 0, 'f', 2)
                             .arg(windowText(overlay.restingPanel()), veilWindows(overlay));
    std::fputs(line.toUtf8().constData(), stdout);
    // Standard output to a pipe is buffered in blocks; without the flush the answer would stay
    // here while the test waits for it.
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
    // The level provider below holds a reference to this variable, so it has to live as long as
    // the event loop runs.
    float level = 0.6f;
    const bool ready = true;
    const bool onboarding = false;
    const DesktopFacilities desktop = DesktopFacilities::loaded();
    const auto injector = makeDesktopInjector(desktop);
    const auto agent = AgentObjects::production(UserDefaults::standard(), injector, desktop,
        std::make_shared<FakeNotchedScreen>(), EngineEnvironment::makeNull());
    auto home = std::make_shared<OverlayHomeControl>(
        OverlayHomeControl::Roles { std::make_shared<FakeBarReadiness>(ready, ready, onboarding),
            std::make_shared<HUDAgentCardStatus>(agent->hud) },
        std::make_shared<DictationOverlay>(UserDefaults::standard(), std::make_shared<FakeNotchedScreen>(),
            OverlayDesktop::makeQt(), Clock::system(), Scheduler::main()),
        CaretIndicatorControl::makeNull(), NotchOverlayControl::makeNull(), desktop.hotKeys, desktop.keyTap,
        UserDefaults::standard(), Clock::system(), Scheduler::main());
    home->setLevelProvider([&level] { return level; });
    // This line can come between two answers. The test skips whatever does not begin with "state
    // ", and the text leaves with the next flush.
    QObject::connect(home.get(), &HomeControl::dictateRequested, [] { std::fputs("dictate\n", stdout); });

    // Reading through a notifier leaves the event loop free between commands, so timers, morphs
    // and X events go on. fgets may take several lines into its own buffer, which the notifier
    // does not watch, so the driver waits for one answer before it sends the next command.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        // End of input means the test has closed its end of the pipe; quitting keeps the helper
        // from outliving it.
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        const QString command = QString::fromUtf8(buffer).trimmed();
        if (command == QLatin1String("activate")) {
            home->activateOverlayIfReady();
        } else if (command == QLatin1String("start")) {
            home->presentState(DictationState::recording);
            home->showDictating();
        } else if (command == QLatin1String("process")) {
            home->presentState(DictationState::transcribing);
        } else if (command == QLatin1String("end")) {
            home->overlayRefresh();
            home->presentState(DictationState::idle);
        } else if (command == QLatin1String("drag")) {
            // What a press on the bar and a move of more than 4 px start.
            home->overlay().beginFreeDrag();
        } else if (command == QLatin1String("drop")) {
            // The drop names its edge directly, so the result does not depend on where the pointer
            // is.
            home->overlay().snapToEdge(QStringLiteral("bottom"));
        } else if (command == QLatin1String("quit")) {
            // Quitting is the one command that returns without an answer, so the sender must not
            // wait for a line.
            app.quit();
            return;
        }
        // The plain state command matches no branch and comes straight here. The answer shows the
        // moment after the call, when a morph may have only begun, so a test that wants the
        // settled look has to ask again.
        answer(*home);
    });
    return app.exec();
}
