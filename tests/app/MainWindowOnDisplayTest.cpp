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

// Where a control of the window lies, from the same view laid out at the window's size in this
// process (same fonts, same layout code).
QPoint centreIn(QWidget* root, QWidget* control)
{
    return control->mapTo(root, control->rect().center());
}

bool click(const XvfbSession& session, const QString& window, QPoint point)
{
    return session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
        QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1") });
}

// The whole program on a display: a second start (the reopen, as the tray's "Apri Quenvale" does) opens the main
// window, a click on the sidebar switches the section, the top bar's switch pauses dictation (the shortcut is then
// refused by the start gate with the paused message) and resumes it.
TEST(MainWindowOnDisplay, secondStartOpensTheWindowWhoseSwitchPausesTheStartGate)
{
    for (const char* program : { "Xvfb", "openbox", "xdotool" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    XvfbSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    const QString display = session.displayName();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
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

    // The program opened again (as from its launcher): the running copy is asked to show its window.
    const auto opened = [&] { return mark.since().contains(QStringLiteral("finestra principale: mostrata")); };
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil(opened)) << mark.since().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("finestra principale: mostrata (sezione dictation)")));

    // Other windows of the program may carry the same title: the main window is the one of its size.
    QString window;
    std::optional<Geometry> frame;
    ASSERT_TRUE(waitUntil([&] {
        const CommandResult found = session.xdotoolResult({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--name"), QStringLiteral("^Quenvale$") });
        for (const QString& id : QString::fromUtf8(found.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            frame = windowGeometry(session, id.trimmed());
            if (frame && frame->width >= 900) {
                window = id.trimmed();
                return true;
            }
        }
        return false;
    })) << "the main window is not on the display";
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
