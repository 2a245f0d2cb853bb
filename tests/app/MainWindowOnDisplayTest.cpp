#include "ProgramLog.h"
#include "app/MainWindowPages.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainSidebar.h"
#include "mainwindow/MainTopBar.h"
#include "mainwindow/QVDictationToggle.h"
#include "mainwindow/SidebarRow.h"
#include "platform/ChildProcess.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"
#include "uikit/QVM3Switch.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A child stopped (SIGTERM, then SIGKILL) when the test ends.
struct Child {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~Child()
    {
        if (process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(10000))
            process->kill();
        process->waitForFinished(5000);
    }
};

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// "Position: X,Y ..." and "Geometry: WxH" of xdotool getwindowgeometry.
std::optional<Geometry> windowGeometry(const XvfbSession& session, const QString& window)
{
    const CommandResult result = session.xdotoolResult({ QStringLiteral("getwindowgeometry"), window });
    if (!result.succeeded())
        return std::nullopt;
    const QString text = QString::fromUtf8(result.standardOutput);
    const auto position = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(text);
    const auto size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(text);
    if (!position.hasMatch() || !size.hasMatch())
        return std::nullopt;
    return Geometry { position.captured(1).toInt(), position.captured(2).toInt(), size.captured(1).toInt(),
        size.captured(2).toInt() };
}

// The first visible window of the search, as xdotool names it.
QString findWindow(const XvfbSession& session, const QStringList& search)
{
    QString found;
    waitUntil([&] {
        const CommandResult result
            = session.xdotoolResult(QStringList { QStringLiteral("search"), QStringLiteral("--onlyvisible") } + search);
        found = result.succeeded() ? QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n')).first().trimmed()
                                   : QString();
        return !found.isEmpty();
    });
    return found;
}

// Where a control of the window lies, from the same view laid out at the window's size in this
// process (same fonts, same layout code).
QPoint centreIn(QWidget* root, QWidget* control)
{
    return control->mapTo(root, control->rect().center());
}

// Waits a short while for a condition, for a step that is tried again.
bool within(int ms, const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

bool click(const XvfbSession& session, const QString& window, QPoint point)
{
    return session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
        QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1") });
}

// The whole program on a display with a tray: the tray menu's "Apri Quenvale" opens the main window,
// a click on the sidebar switches the section, the top bar's switch pauses dictation (the shortcut is
// then refused by the start gate with the paused message) and resumes it.
TEST(MainWindowOnDisplay, trayOpensTheWindowWhoseSwitchPausesTheStartGate)
{
    for (const char* program : { "Xvfb", "openbox", "trayer", "xdotool" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    XvfbSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    const QString display = session.displayName();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Child tray;
    tray.process->setProcessEnvironment(env);
    tray.process->start(QStringLiteral("trayer"),
        { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
            QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
            QStringLiteral("--height"), QStringLiteral("32") });
    ASSERT_TRUE(tray.process->waitForStarted(int(peerDeadline.count())));
    const QString trayer = findWindow(session, { QStringLiteral("--class"), QStringLiteral("trayer") });
    ASSERT_FALSE(trayer.isEmpty()) << "the tray host never showed its panel";

    const LogMark mark;
    Child program;
    program.process->setProcessEnvironment(env);
    program.process->setProcessChannelMode(QProcess::ForwardedChannels);
    program.process->start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("avvio: sequenza di lancio completata"));
    })) << mark.since().toStdString();
    // Onboarding is not done here, so the launch opened no main window.
    EXPECT_FALSE(mark.since().contains(QStringLiteral("finestra principale: mostrata")));

    // The tray icon sits at the panel's leading end; its click opens the menu, whose first item opens
    // the window.
    const auto panel = windowGeometry(session, trayer);
    ASSERT_TRUE(panel);
    const auto opened = [&] { return mark.since().contains(QStringLiteral("finestra principale: mostrata")); };
    // The icon may be embedded a moment after the launch: the click is tried again until the menu opens.
    for (int attempt = 0; attempt < 20 && !opened(); ++attempt) {
        ASSERT_TRUE(session.xdotool({ QStringLiteral("mousemove"), QString::number(panel->x + panel->height / 2),
            QString::number(panel->y + panel->height / 2), QStringLiteral("click"), QStringLiteral("1") }));
        // The menu, a window of the program, takes the keys: the first item, then Return.
        if (!within(3000, [&] {
                return session
                    .xdotoolResult({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--class"), QStringLiteral("quenvale") })
                    .succeeded();
            }))
            continue;
        session.xdotool({ QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return") });
        within(5000, opened);
    }
    ASSERT_TRUE(opened()) << mark.since().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("finestra principale: mostrata (sezione dictation)")));

    const QString window = findWindow(session, { QStringLiteral("--name"), QStringLiteral("^Quenvale$") });
    ASSERT_FALSE(window.isEmpty()) << "the main window is not on the display";
    const auto frame = windowGeometry(session, window);
    ASSERT_TRUE(frame);
    EXPECT_GE(frame->width, 900);
    EXPECT_GE(frame->height, 620);

    // The same view, laid out here at the window's size, tells where its controls are.
    MainWindowHooks hooks;
    hooks.pages = MainWindowPages::factory();
    MainAppView layout(hooks);
    layout.resize(frame->width, frame->height);
    layout.show();
    QCoreApplication::processEvents();

    ASSERT_TRUE(click(session, window, centreIn(&layout, layout.sidebar()->rowFor(MainSection::insights))));
    EXPECT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("finestra principale: sezione insights"));
    })) << mark.since().toStdString();

    const QPoint toggle = centreIn(&layout, layout.topBar()->dictationToggle()->switchControl());
    ASSERT_TRUE(click(session, window, toggle));
    ASSERT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("Quenvale sospeso dall'interruttore globale"));
    })) << mark.since().toStdString();

    // The dictation shortcut while paused: refused, with the paused message.
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }));
    EXPECT_TRUE(waitUntil([&] {
        return mark.since().contains(
            QStringLiteral("dettatura sospesa: Quenvale è in pausa (toggle OFF) — start ignorato"));
    })) << mark.since().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("Quenvale è in pausa — riattivalo dal menu o dall'interruttore"));
    })) << mark.since().toStdString();

    ASSERT_TRUE(click(session, window, toggle));
    EXPECT_TRUE(waitUntil([&] {
        return mark.since().contains(QStringLiteral("Quenvale riattivato dall'interruttore globale"));
    })) << mark.since().toStdString();

    program.process->terminate();
    ASSERT_TRUE(program.process->waitForFinished(int(peerDeadline.count())));
    EXPECT_EQ(program.process->exitCode(), 0);
}

} // namespace
