// The program on a Wayland desktop whose compositor offers no virtual keyboard (GNOME, KDE Plasma), with the desktop
// portal as the way in: a portal of the test's own on a private session bus, the program's windows on an X display
// standing for XWayland. The dictation shortcut the program registers through the portal is held and let go there;
// the dictation starts and stops with it and its text arrives through the portal's keyboard, asked for once.
#include "app/shell/AccessibilityPermission.h"
#include "app/shell/LinuxDesktopIntegration.h"
#include "platform/AudioDeviceList.h"
#include "core/SettingsKeys.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "RecordingFiles.h"
#include "support/AccessibilityBus.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/PortalStandIn.h"
#include "support/PrivateSessionBus.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

#include <gtest/gtest.h>

namespace portal_program {

const QString kSpoken = QStringLiteral("Perché Ζεύς пишет 你好世界 👍🏽");


// Whether the program can reach the other applications of a Wayland desktop without a virtual keyboard: the
// onboarding's accessibility row and the launch's check say yes while the desktop portal offers its remote desktop,
// and no, with the reason on the row, once the portal is gone. Runs first: the process's session bus is the
// accessibility bus's from here on.
TEST(PortalProgram, theAccessibilityChecksFollowThePortal)
{
    for (const char* program : { "dbus-daemon" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    PortalStandIn portal(bus.address());
    ASSERT_TRUE(portal.isRunning()) << portal.error().toStdString();
    const QByteArray saved[]
        = { qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"), qgetenv("DBUS_SESSION_BUS_ADDRESS") };
    qputenv("WAYLAND_DISPLAY", "quenvale-test-no-virtual-keyboard");
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    ASSERT_EQ(switchAccessibilityBus(true), std::optional<bool>(true));

    LinuxDesktopIntegration desktop(AudioDeviceList::makeNull());
    const struct {
        const char* name;
        bool portalThere;
    } cases[] = {
        { "a desktop portal with the remote desktop", true },
        { "the portal gone", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.portalThere)
            portal.leave();
        EXPECT_EQ(desktop.accessibilityUsable(), c.portalThere);
        const OnboardingHost::Permission row = accessibilityPermission();
        EXPECT_EQ(row.granted, c.portalThere) << row.reason.toStdString();
        if (!c.portalThere)
            EXPECT_TRUE(row.reason.contains(QStringLiteral("RemoteDesktop"))) << row.reason.toStdString();
    }
    qputenv("WAYLAND_DISPLAY", saved[0]);
    qputenv("XDG_SESSION_TYPE", saved[1]);
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved[2]);
}

TEST(PortalProgram, theDesktopsShortcutHeldAndLetGoDictatesIntoTheFocusedWindowThroughThePortal)
{
    // The bus and the desktop's portal on it outlive the program, which talks to them until it ends.
    PrivateSessionBus bus;
    PortalStandIn portal(bus.address());
    SignedInDesktop desktop({ .email = QStringLiteral("portal@example.com"),
        .sound = true,
        .speechReply = SignedInDesktop::speechSaying(kSpoken),
        .programs = { QStringLiteral("xclip"), QStringLiteral("dbus-daemon") } });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    ASSERT_TRUE(portal.isRunning()) << portal.error().toStdString();
    XvfbSession& display = desktop.session();
    PulseServer& pulse = desktop.pulse();
    const QString tone = testHome() + QStringLiteral("/portal-speech.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 30.0, 0.5));

    // A Wayland session whose compositor the program cannot bind a virtual keyboard from.
    QProcessEnvironment env = desktop.environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("quenvale-test-no-virtual-keyboard"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const QString clips = testHome() + QStringLiteral("/portal-tmp");
    ASSERT_TRUE(QDir().mkpath(clips));
    env.insert(QStringLiteral("TMPDIR"), clips);

    // The dictation key held for a second of speech, then let go, as the desktop tells it.
    const auto holdToTalk = [&](const LogMark& mark) {
        const auto player = pulse.play(tone);
        ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
        const auto earlier = recordings(clips);
        // A press within a quarter of a second of the last dictation's stop is taken for a bounce and ignored, as
        // the log says: then the key is pressed again, as a user would.
        for (;;) {
            const LogMark press;
            portal.activate(QStringLiteral("quenvale-1"));
            bool ignored = false;
            ASSERT_TRUE(waitFor([&] {
                ignored = press.since().contains(QStringLiteral("dopo lo stop"));
                return ignored || newlyRecorded(clips, earlier) > 0;
            })) << "the press neither recorded nor was ignored\n"
                << mark.since().toStdString();
            if (!ignored)
                break;
            portal.deactivate(QStringLiteral("quenvale-1"));
        }
        EXPECT_TRUE(waitFor([&] { return newlyRecorded(clips, earlier) >= kOneSecond; }))
            << "holding the key did not record\n"
            << mark.since().toStdString();
        portal.deactivate(QStringLiteral("quenvale-1"));
    };
    const auto clipboard = [&] {
        return QString::fromUtf8(runCommand(QStringLiteral("xclip"),
            { QStringLiteral("-display"), display.displayName(), QStringLiteral("-o"), QStringLiteral("-selection"),
                QStringLiteral("clipboard") },
            std::chrono::seconds(5))
                                     .standardOutput);
    };
    // What the text ends with whatever the program makes of its first letter and the space before it.
    const QString spokenTail = kSpoken.mid(1);

    // The first start: the user refuses at first, so the text stays on the clipboard; allows at the next dictation.
    portal.setStartResponse(1);
    for (const char* start : { "first start", "second start" }) {
        SCOPED_TRACE(start);
        const bool first = QByteArray(start) == "first start";
        const LogMark mark;
        ASSERT_TRUE(desktop.launch(env)) << desktop.error().toStdString();
        ASSERT_TRUE(mark.waitFor(QStringLiteral("platform: sessione Wayland"))) << mark.since().toStdString();
        // The dictation key, as the program registers it at launch; the desktop keeps it for the second start.
        ASSERT_TRUE(waitFor([&] {
            return portal.boundShortcuts().value(QStringLiteral("quenvale-1")) == QStringLiteral("ALT+space");
        })) << mark.since().toStdString();
        ASSERT_TRUE(mark.waitFor(QStringLiteral("scorciatoie del portale: legate"))) << mark.since().toStdString();
        EXPECT_EQ(portal.shortcutAsks(), 1) << "the desktop asked to bind the shortcut again";

        // A native window has the focus: no X window is active (the returning user's main window steps aside).
        std::optional<std::pair<QString, QRect>> main;
        ASSERT_TRUE(waitFor([&] {
            return (main = findWindow(display, programWindows, [](const QRect& r) {
                return r.width() > 600;
            })).has_value();
        })) << "the main window never showed";
        ASSERT_TRUE(display.xdotool({ QStringLiteral("windowminimize"), QStringLiteral("--sync"), main->first }));
        ASSERT_TRUE(waitFor([&] { return !display.xdotoolResult({ QStringLiteral("getactivewindow") }).succeeded(); }))
            << "an X window keeps the focus";

        if (first) {
            // Asked at launch, refused; asked again by the dictation, refused again.
            ASSERT_TRUE(mark.waitFor(QStringLiteral("portale del desktop: Start:"))) << mark.since().toStdString();
            holdToTalk(mark);
            EXPECT_TRUE(mark.waitFor(QStringLiteral("iniezione rifiutata"))) << mark.since().toStdString();
            EXPECT_TRUE(waitFor([&] { return clipboard().contains(spokenTail); }))
                << "on the clipboard: " << clipboard().toStdString();
            EXPECT_EQ(portal.typingAsks(), 2);
            EXPECT_EQ(portal.keyEvents(), 0);
            portal.setStartResponse(0);
        }
        const int asks = portal.typingAsks();
        const qsizetype typedBefore = portal.typed().size();
        holdToTalk(mark);
        EXPECT_TRUE(waitFor([&] { return portal.typed().mid(typedBefore).contains(spokenTail); }))
            << "received: " << portal.typed().mid(typedBefore).toStdString() << "\n"
            << mark.since().toStdString();
        // Allowed once at the first start's second dictation; the second start types with the kept token.
        EXPECT_EQ(portal.typingAsks(), first ? asks + 1 : asks) << "the desktop asked to allow typing again";
        if (first) {
            UserDefaults defaults(configDirectory() + QStringLiteral("/defaults.json"));
            EXPECT_FALSE(readSetting(defaults, SettingsKeys::portalRemoteDesktopRestoreToken).isEmpty())
                << "the portal's restore token was not kept";
        }
        desktop.program().stop();
    }
}

} // namespace portal_program
