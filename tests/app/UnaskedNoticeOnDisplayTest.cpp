// A new user's first start on a desktop whose window manager holds Alt+Space (openbox's window menu): the notice that
// the shortcut is taken opens by itself over the onboarding. On a screen the onboarding nearly fills there is no room
// beside it, and the notice must still leave every control of the onboarding free: the sign-up button above all.
#include "support/AccessibilityBus.h"
#include "support/AtSpiFocusReader.h"
#include "support/BackendProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

namespace unasked_notice_on_display {

std::string text(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

struct Screen {
    QSize size;
};

void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.size.width() << "x" << screen.size.height();
}

class UnaskedNoticeEveryScreen : public ::testing::TestWithParam<Screen> { };

TEST_P(UnaskedNoticeEveryScreen, TheShortcutNoticeCoversNoneOfTheOnboardingsControls)
{
    for (const char* program : { "Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "dbus-daemon" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    XvfbSession session(GetParam().size, XvfbSession::ManagerKeys::windowMenu);
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    UserDefaults::standard().removeAll();
    // This process reads the onboarding's controls on the bus as a screen reader would.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    qunsetenv("AT_SPI_BUS_ADDRESS");
    QProcessEnvironment env = programEnvironment(session.displayName(), &backend);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // No model ever comes from the public hub in a test.
    env.insert(QStringLiteral("QUENVALE_MODEL_HUB_BASE"), QStringLiteral("http://127.0.0.1:9/hub"));

    const LogMark mark;
    RunningProgram program(env);
    ASSERT_TRUE(mark.waitFor(QStringLiteral("onboarding: finestra a schermo"))) << mark.since().toStdString();
    std::optional<std::pair<QString, QRect>> notice;
    ASSERT_TRUE(waitUntil([&] {
        notice = findWindow(session, { QStringLiteral("--name"), QStringLiteral("already in use|già in uso") },
            [](const QRect&) { return true; });
        return notice.has_value();
    })) << "the notice never showed\n"
        << mark.since().toStdString();

    // The sign-up button among the onboarding's controls, where its window shows them.
    QList<HeardFocus> controls;
    const auto signUpHeard = [&] {
        controls = heardControls(program.process.processId(), QStringLiteral("Quenvale"));
        return std::any_of(controls.begin(), controls.end(), [](const HeardFocus& c) {
            return c.role == QStringLiteral("push button") && c.name.contains(QStringLiteral("browser"));
        });
    };
    ASSERT_TRUE(waitUntil(signUpHeard)) << heardWindows(program.process.processId()).toStdString();

    // Once the window manager has placed it (the same frame twice in a row), inside the screen, the notice covers
    // none of them.
    const QRect screen(QPoint(0, 0), GetParam().size);
    std::optional<QRect> last;
    QRect frame;
    QString covered;
    const bool clear = waitUntil([&] {
        const std::optional<QRect> now = windowFrame(session.displayName(), notice->first);
        const bool settled = now && now == last;
        last = now;
        if (!settled) {
            pump(200);
            return false;
        }
        frame = *now;
        covered.clear();
        for (const HeardFocus& control : controls)
            if (const QRect shown = control.rect.intersected(control.shown); frame.intersects(shown))
                covered += QStringLiteral("%1 «%2» %3\n")
                               .arg(control.role, control.name, QString::fromStdString(text(shown)));
        return covered.isEmpty() && screen.contains(frame);
    });
    EXPECT_TRUE(clear) << "the notice at " << text(frame) << " covers:\n" << covered.toStdString();
    program.stop();
}

INSTANTIATE_TEST_SUITE_P(UnaskedNoticeOnDisplay, UnaskedNoticeEveryScreen,
    ::testing::Values(Screen { QSize(1024, 768) }, Screen { QSize(1366, 768) }, Screen { QSize(1920, 1080) }),
    [](const ::testing::TestParamInfo<Screen>& info) {
        return QStringLiteral("%1x%2").arg(info.param.size.width()).arg(info.param.size.height()).toStdString();
    });

} // namespace unasked_notice_on_display
