// The program on a Wayland desktop (sway on its headless backend, with XWayland): a dictation the desktop's
// own key bindings start and stop ("quenvale --dictation start" / "stop") lands whole in the focused window,
// a native Wayland terminal or an X one.
#include "support/BackendProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/PrivateSessionBus.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/SwaySession.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace wayland_program {

// Latin, Greek, Cyrillic, CJK and emoji, as the speech server answers it.
const QString kSpoken = QStringLiteral("Perché Ζεύς пишет 你好世界 👍🏽");

TEST(WaylandProgram, dictationStartedAndStoppedByTheDesktopLandsInNativeAndXWaylandWindows)
{
    ASSERT_TRUE(QFileInfo(qEnvironmentVariable("QV_STANDIN_BIN") + QStringLiteral("/whisper-server")).isExecutable())
        << "the stand-in speech server is not built";
    for (const char* program : { "sway", "swaymsg", "foot", "xterm", "Xwayland", "setpriv", "pulseaudio", "pactl",
             "dbus-daemon" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    SwaySession sway;
    ASSERT_TRUE(sway.isRunning()) << sway.error().toStdString();
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    PulseServer pulse;
    ASSERT_TRUE(pulse.isRunning()) << pulse.error().toStdString();
    const QString tone = testHome() + QStringLiteral("/wayland-speech.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 30.0, 0.5));
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    QString error;
    ASSERT_TRUE(signInOnBackend(backend, QStringLiteral("wayland@example.com"), &error)) << error.toStdString();
    ASSERT_TRUE(becomeReturningUser(&error)) << error.toStdString();

    // The session as the compositor gives it to its programs; the program picks its windows' platform itself.
    QProcessEnvironment env = ::programEnvironment(sway.xDisplay(), &backend);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), sway.waylandSocket());
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("SWAYSOCK"), sway.environment().value(QStringLiteral("SWAYSOCK")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
    env.insert(QStringLiteral("PATH"),
        qEnvironmentVariable("QV_STANDIN_BIN") + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("STANDIN_WHISPER_REPLY"), QStringLiteral("{\"text\":\" ") + kSpoken + QStringLiteral("\"}"));

    const LogMark mark;
    RunningProgram program(env);
    ASSERT_TRUE(mark.waitFor(QStringLiteral("platform: sessione Wayland"))) << mark.since().toStdString();
    ASSERT_TRUE(mark.waitFor(QStringLiteral("avvio: sequenza di lancio completata"))) << mark.since().toStdString();
    ASSERT_TRUE(mark.waitFor(QStringLiteral("dbus: comandi di dettatura su org.quenvale.Quenvale")))
        << mark.since().toStdString();
    const auto player = pulse.play(tone);
    ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";

    const auto command = [&](const QString& word) {
        RunningProgram run(env, { QStringLiteral("--dictation"), word });
        return run.process.waitForFinished(int(peerDeadline.count())) && run.process.exitStatus() == QProcess::NormalExit
            && run.process.exitCode() == 0;
    };
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        QString focusedAs;
    } terminals[] = {
        { "native", QStringLiteral("foot"), {}, QStringLiteral("foot") },
        { "XWayland", QStringLiteral("xterm"), { QStringLiteral("-u8"), QStringLiteral("-e") }, QStringLiteral("x11:XTerm") },
    };
    for (const auto& terminal : terminals) {
        SCOPED_TRACE(terminal.name);
        const QString out = sway.runtimeDir() + QStringLiteral("/dictated-%1").arg(QLatin1String(terminal.name));
        const auto window = sway.startTerminal(terminal.program, terminal.arguments, terminal.focusedAs, out);
        ASSERT_TRUE(window) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
        const LogMark dictation;
        ASSERT_TRUE(command(QStringLiteral("start"))) << "start was not taken";
        ASSERT_TRUE(dictation.waitFor(QStringLiteral("PTT start"))) << dictation.since().toStdString();
        pump(2500);
        ASSERT_TRUE(command(QStringLiteral("stop"))) << "stop was not taken";
        EXPECT_TRUE(waitFor([&] { return readText(out) == kSpoken; }))
            << "received: " << readText(out).toStdString() << "\n"
            << dictation.since().toStdString();
    }
}

} // namespace wayland_program
