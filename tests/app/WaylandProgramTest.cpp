// The program on a Wayland desktop (sway on its headless backend, with XWayland): a dictation the desktop's
// own key bindings start and stop ("quenvale --dictation start" / "stop") lands whole in the focused window,
// a native Wayland terminal or an X one.
#include "app/shell/AccessibilityPermission.h"
#include "app/shell/LinuxDesktopIntegration.h"
#include "platform/AudioDeviceList.h"
#include "core/SettingsKeys.h"
#include "update/FeedbackPrompt.h"
#include "platform/Clipboard.h"
#include "platform/linux/LinuxFacilities.h"
#include "ProgramLog.h"
#include "RecordingFiles.h"
#include "SplitTyping.h"
#include "support/AccessibilityBus.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/PrivateSessionBus.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/SignedInDesktop.h"
#include "support/SwaySession.h"
#include "support/TestEnvironment.h"
#include "BuildPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

#include <gtest/gtest.h>

namespace wayland_program {

// Latin, Greek, Cyrillic, CJK and emoji, as the speech server answers it.
const QString kSpoken = QStringLiteral("Perché Ζεύς пишет 你好世界 👍🏽");
// What a terminal receives: the program writes to terminals with the first letter in lower case.
const QString kTyped = QStringLiteral("perché Ζεύς пишет 你好世界 👍🏽");


// Whether the program can reach the other applications of a Wayland session: the onboarding's accessibility row
// and the launch's check say yes while the compositor offers its virtual keyboard, and no, with the reason on the
// row, once it is gone. Runs first: the process's session bus is the accessibility bus's from here on.
TEST(WaylandProgram, theAccessibilityChecksFollowTheCompositorsVirtualKeyboard)
{
    for (const char* program : { "sway", "Xwayland", "setpriv", "dbus-daemon" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    SwaySession sway;
    ASSERT_TRUE(sway.isRunning()) << sway.error().toStdString();
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    const QByteArray saved[] = { qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"),
        qgetenv("DBUS_SESSION_BUS_ADDRESS") };
    qputenv("WAYLAND_DISPLAY", sway.waylandSocket().toLocal8Bit());
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    ASSERT_EQ(switchAccessibilityBus(true), std::optional<bool>(true));

    LinuxDesktopIntegration desktop(AudioDeviceList::makeNull());
    const struct {
        const char* name;
        bool compositorRunning;
        bool usable;
    } cases[] = {
        { "a compositor with a virtual keyboard", true, true },
        { "the compositor gone", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.compositorRunning)
            sway.stop();
        EXPECT_EQ(desktop.accessibilityUsable(), c.usable);
        const OnboardingHost::Permission row = accessibilityPermission();
        EXPECT_EQ(row.granted, c.usable) << row.reason.toStdString();
        if (!c.usable) {
            EXPECT_TRUE(row.reason.contains(QStringLiteral("tastiera virtuale"))
                || row.reason.contains(QStringLiteral("virtual keyboard")))
                << row.reason.toStdString();
        }
    }
    qputenv("WAYLAND_DISPLAY", saved[0]);
    qputenv("XDG_SESSION_TYPE", saved[1]);
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved[2]);
}

// The program started on the compositor's session as a returning user, the desktop's bindings' commands at hand.
struct WaylandRun {
    SwaySession sway;
    PrivateSessionBus bus;
    std::unique_ptr<SignedInDesktop> desktop;
    QProcessEnvironment env;
    QString tone = testHome() + QStringLiteral("/wayland-speech.wav");
    // The clips of each dictation land here, where the test sees the recording grow.
    QString clips = testHome() + QStringLiteral("/wayland-tmp");

    void launch(const QString& spoken, std::vector<UserSetting> settings, const LogMark& mark)
    {
        for (const char* program : { "sway", "swaymsg", "foot", "xterm", "Xwayland", "setpriv", "dbus-daemon" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program)))
                << program << " is needed (scripts/setup installs it)";
        ASSERT_TRUE(sway.isRunning()) << sway.error().toStdString();
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        // The program runs on the compositor's display, not on one of its own.
        desktop = std::make_unique<SignedInDesktop>(SignedInDesktop::Options { .email = QStringLiteral("wayland@example.com"),
            .settings = std::move(settings),
            .display = sway.xDisplay(),
            .sound = true,
            .speechReply = SignedInDesktop::speechSaying(spoken) });
        ASSERT_TRUE(desktop->start()) << desktop->error().toStdString();
        ASSERT_TRUE(desktop->pulse().makeTone(tone, 30.0, 0.5));

        // The session as the compositor gives it to its programs; the program picks its windows' platform itself.
        env = desktop->environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), sway.waylandSocket());
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("SWAYSOCK"), sway.environment().value(QStringLiteral("SWAYSOCK")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        ASSERT_TRUE(QDir().mkpath(clips));
        env.insert(QStringLiteral("TMPDIR"), clips);

        ASSERT_TRUE(desktop->launch(env)) << desktop->error().toStdString();
        ASSERT_TRUE(mark.waitFor(QStringLiteral("platform: sessione Wayland"))) << mark.since().toStdString();
        // The compositor offers its virtual keyboard: the program can reach the other applications.
        EXPECT_TRUE(mark.waitFor(QStringLiteral("permesso accessibilità: OK"))) << mark.since().toStdString();
        ASSERT_TRUE(mark.waitFor(QStringLiteral("dbus: comandi di dettatura su org.quenvale.Quenvale")))
            << mark.since().toStdString();
        // The main window a returning user gets at launch has the focus first: the terminals take it from there.
        ASSERT_TRUE(waitFor([&] { return sway.focusedWindow() == QStringLiteral("x11:Quenvale"); }))
            << "the main window never showed; focused: " << sway.focusedWindow().toStdString();
    }

    [[nodiscard]] bool command(const QString& word) const
    {
        RunningProgram run(env, { QStringLiteral("--dictation"), word });
        return run.process.waitForFinished(int(peerDeadline.count())) && run.process.exitStatus() == QProcess::NormalExit
            && run.process.exitCode() == 0;
    }

    // A native terminal writing what it receives to out takes the focus, and the speaker talks through a dictation
    // the desktop starts, a second of it recorded; clipboard: the X one the program writes to.
    void speakIntoATerminal(const QString& out, const LogMark& dictation, std::shared_ptr<Clipboard>* clipboard)
    {
        QString error;
        *clipboard = LinuxFacilities::makeX11Clipboard(sway.xDisplay(), &error);
        ASSERT_TRUE(*clipboard) << error.toStdString();
        terminal = sway.startTerminal(QStringLiteral("foot"), {}, QStringLiteral("foot"), out);
        ASSERT_TRUE(terminal) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
        player = desktop->pulse().play(tone);
        ASSERT_TRUE(player && desktop->pulse().waitUntilPlaying(*player)) << "paplay did not start playing";
        const auto earlier = recordings(clips);
        ASSERT_TRUE(command(QStringLiteral("start"))) << "start was not taken";
        ASSERT_TRUE(dictation.waitFor(QStringLiteral("PTT start"))) << dictation.since().toStdString();
        EXPECT_TRUE(waitFor([&] { return newlyRecorded(clips, earlier) >= kOneSecond; })) << "the recording did not grow";
    }

    // The program started as launch does, then a dictation spoken into a native terminal writing to the runtime
    // folder's file named out and stopped by the desktop; the file's path.
    QString dictateIntoATerminal(const QString& spoken, std::vector<UserSetting> settings, const QString& out,
        const LogMark& dictation, std::shared_ptr<Clipboard>* clipboard)
    {
        const LogMark mark;
        launch(spoken, std::move(settings), mark);
        if (testing::Test::HasFatalFailure())
            return {};
        const QString path = sway.runtimeDir() + QLatin1Char('/') + out;
        speakIntoATerminal(path, dictation, clipboard);
        if (!testing::Test::HasFatalFailure())
            EXPECT_TRUE(command(QStringLiteral("stop"))) << "stop was not taken";
        return path;
    }

    std::unique_ptr<ChildProcess> terminal;
    std::unique_ptr<ChildProcess> player;
};

TEST(WaylandProgram, dictationStartedAndStoppedByTheDesktopLandsInNativeAndXWaylandWindows)
{
    WaylandRun wayland;
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(wayland.launch(kSpoken, {}, mark));
    SwaySession& sway = wayland.sway;
    PulseServer& pulse = wayland.desktop->pulse();
    const QString& tone = wayland.tone;
    const QString& clips = wayland.clips;
    const auto command = [&](const QString& word) { return wayland.command(word); };
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        QString focusedAs;
    } terminals[] = {
        // The usual order on a Wayland desktop, a native window first: the X server's keyboard map is then the
        // one of the compositor's virtual keyboard when the X window gets its first keys.
        { "native", QStringLiteral("foot"), {}, QStringLiteral("foot") },
        { "XWayland", QStringLiteral("xterm"), { QStringLiteral("-u8"), QStringLiteral("-e") }, QStringLiteral("x11:XTerm") },
        { "native again", QStringLiteral("foot"), {}, QStringLiteral("foot") },
        { "XWayland again", QStringLiteral("xterm"), { QStringLiteral("-u8"), QStringLiteral("-e") },
            QStringLiteral("x11:XTerm") },
    };
    for (const auto& terminal : terminals) {
        SCOPED_TRACE(terminal.name);
        const QString out = sway.runtimeDir()
            + QStringLiteral("/dictated-%1").arg(QString::fromLatin1(terminal.name).replace(QLatin1Char(' '), u'-'));
        const auto window = sway.startTerminal(terminal.program, terminal.arguments, terminal.focusedAs, out);
        ASSERT_TRUE(window) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
        // The speaker talks through this dictation (the tone anew each time: a slow machine outlasts one).
        const auto player = pulse.play(tone);
        ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
        const LogMark dictation;
        const auto earlier = recordings(clips);
        ASSERT_TRUE(command(QStringLiteral("start"))) << "start was not taken";
        ASSERT_TRUE(dictation.waitFor(QStringLiteral("PTT start"))) << dictation.since().toStdString();
        // A second of the tone recorded (the 16 kHz copy made while recording), as a speaker would hold it.
        EXPECT_TRUE(waitFor([&] { return newlyRecorded(clips, earlier) >= kOneSecond; })) << "the recording did not grow";
        // The program's own windows (the pill) leave the focus where it was.
        EXPECT_EQ(sway.focusedWindow(), terminal.focusedAs);
        ASSERT_TRUE(command(QStringLiteral("stop"))) << "stop was not taken";
        EXPECT_TRUE(waitFor([&] { return readText(out) == kTyped; }))
            << "received: " << readText(out).toStdString() << "\nfocused: " << sway.focusedWindow().toStdString()
            << "\n" << dictation.since().toStdString();
    }
}

// The program's main window takes the focus while a long dictation is typed into a native terminal (the user
// brings it up): the typing stops before the first key that would land in the program itself, the outcome says so,
// and only the rest is on the clipboard; the main window gets nothing of it and the terminal only the first part.
TEST(WaylandProgram, theProgramsOwnWindowTakingTheFocusMidTypingStopsIt)
{
    QString words;
    for (int i = 0; i < 60; ++i)
        words += (i ? QStringLiteral(" parola") : QStringLiteral("parola")) + QString::number(i);
    WaylandRun wayland;
    SwaySession& sway = wayland.sway;
    const LogMark dictation;
    std::shared_ptr<Clipboard> clipboard;
    // Typed at the natural pace: long enough to bring the window up in the middle.
    QString out;
    ASSERT_NO_FATAL_FAILURE(out = wayland.dictateIntoATerminal(words,
                                { { SettingsKeys::typingSpeed, QStringLiteral("natural") } },
                                QStringLiteral("dictated-before-the-main-window"), dictation, &clipboard));
    ASSERT_TRUE(waitUntil([&] { return readText(out).size() > 20; })) << dictation.since().toStdString();
    ASSERT_TRUE(sway.swaymsg({ QStringLiteral("[class=\"Quenvale\"]"), QStringLiteral("focus") }));
    ASSERT_TRUE(waitUntil([&] { return !dictation.linesWith(QStringLiteral("iniezione interrotta (")).isEmpty(); }))
        << dictation.since().toStdString();
    EXPECT_FALSE(dictation.since().contains(QStringLiteral("iniezione completata"))) << dictation.since().toStdString();
    expectTypedThenRestOnClipboard(words, *clipboard, out);
}

// The program's main window holds the focus when the dictation is delivered (it came up while the user spoke): nothing
// is typed, into it or anywhere, and the whole text is on the clipboard with the usual message.
TEST(WaylandProgram, theProgramsOwnWindowHoldingTheFocusAtTheDeliveryGetsNothing)
{
    const QString spoken = QStringLiteral("parole per il terminale");
    WaylandRun wayland;
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(wayland.launch(spoken, {}, mark));
    SwaySession& sway = wayland.sway;
    const QString out = sway.runtimeDir() + QStringLiteral("/dictated-behind-the-main-window");
    const LogMark dictation;
    std::shared_ptr<Clipboard> clipboard;
    ASSERT_NO_FATAL_FAILURE(wayland.speakIntoATerminal(out, dictation, &clipboard));
    ASSERT_TRUE(sway.swaymsg({ QStringLiteral("[class=\"Quenvale\"]"), QStringLiteral("focus") }));
    ASSERT_TRUE(waitFor([&] { return sway.focusedWindow() == QStringLiteral("x11:Quenvale"); }))
        << "focused: " << sway.focusedWindow().toStdString();
    ASSERT_TRUE(wayland.command(QStringLiteral("stop"))) << "stop was not taken";
    ASSERT_TRUE(waitUntil([&] { return !dictation.linesWith(QStringLiteral("iniezione rifiutata (")).isEmpty(); }))
        << dictation.since().toStdString();
    EXPECT_FALSE(dictation.since().contains(QStringLiteral("iniezione completata"))) << dictation.since().toStdString();
    std::optional<QString> held;
    EXPECT_TRUE(waitFor([&] {
        held = clipboard->text();
        return held && held->contains(QStringLiteral("parole per il terminale"), Qt::CaseInsensitive);
    })) << held.value_or(QString()).toStdString();
    EXPECT_EQ(readText(out), QString()) << "the terminal behind got keys";
}

// A notice nobody asked for opens while the user is in a native terminal (the feedback prompt, due after the dictation
// that reaches the prompt's count): it shows, and the terminal keeps the keyboard, so nothing the user types next
// goes into the notice.
TEST(WaylandProgram, aNoticeNobodyAskedForLeavesTheFocusInTheTerminal)
{
    const QString spoken = QStringLiteral("parole prima del parere");
    WaylandRun wayland;
    SwaySession& sway = wayland.sway;
    const LogMark dictation;
    std::shared_ptr<Clipboard> clipboard;
    QString out;
    ASSERT_NO_FATAL_FAILURE(out = wayland.dictateIntoATerminal(spoken,
                                { { SettingsKeys::dictationCount, FeedbackPrompt::dictationsBeforePrompt - 1 } },
                                QStringLiteral("dictated-before-the-notice"), dictation, &clipboard));
    ASSERT_TRUE(waitFor([&] { return readText(out) == spoken; }))
        << "received: " << readText(out).toStdString() << "\n" << dictation.since().toStdString();
    const qint64 terminal = sway.focusedProcess();
    // The compositor decides the focus as it maps a window: once the notice is in its tree, the decision is made.
    const QStringList titles { QStringLiteral("Come ti trovi con Quenvale?"),
        QStringLiteral("How are you getting on with Quenvale?") };
    const auto noticeShown = [&] {
        const QStringList names = sway.windowNames();
        return std::any_of(titles.begin(), titles.end(), [&](const QString& t) { return names.contains(t); });
    };
    ASSERT_TRUE(waitFor(noticeShown)) << "the notice never showed; windows: "
                                      << sway.windowNames().join(QStringLiteral(" | ")).toStdString() << "\n"
                                      << dictation.since().toStdString();
    EXPECT_EQ(sway.focusedWindow().toStdString(), "foot");
    EXPECT_EQ(sway.focusedProcess(), terminal) << "the terminal lost the focus";
}

// The same notice, open without the focus over the terminal that keeps it, gets the focus at the user's click in it
// (beside its buttons), and the keys then go to it: Tab moves to "Not now", Return presses that button. The notice
// closes and the feedback window, which Return alone (the default answer) would open, does not.
// Parked: the click gives the notice the compositor's focus, but Tab and Return do not reach it yet.
TEST(WaylandProgram, aClickInANoticeNobodyAskedForGivesItTheKeyboard)
{
    for (const char* program : { "wtype", "xdotool" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    WaylandRun wayland;
    SwaySession& sway = wayland.sway;
    const LogMark dictation;
    std::shared_ptr<Clipboard> clipboard;
    QString out;
    ASSERT_NO_FATAL_FAILURE(out = wayland.dictateIntoATerminal(QStringLiteral("parole prima del clic"),
                                { { SettingsKeys::dictationCount, FeedbackPrompt::dictationsBeforePrompt - 1 } },
                                QStringLiteral("dictated-before-the-click"), dictation, &clipboard));
    const QStringList titles { QStringLiteral("Come ti trovi con Quenvale?"),
        QStringLiteral("How are you getting on with Quenvale?") };
    QString title;
    std::optional<QRect> notice;
    ASSERT_TRUE(waitFor([&] {
        for (const QString& t : titles)
            if ((notice = sway.windowRect(t))) {
                title = t;
                return !notice->isEmpty();
            }
        return false;
    })) << "the notice never showed; windows: " << sway.windowNames().join(QStringLiteral(" | ")).toStdString()
        << "\n" << dictation.since().toStdString();
    ASSERT_EQ(sway.focusedWindow().toStdString(), "foot") << "the notice took the focus as it showed";

    // The seat has no pointer of its own: the clients get the clicks the compositor makes once one is there.
    const QString pointerOut = testHome() + QStringLiteral("/wayland-pointer.out");
    QString error;
    const auto pointer = ChildProcess::spawn({ .program = QStringLiteral(QV_WAYLAND_POINTER_PATH),
                                                 .stdoutPath = pointerOut,
                                                 .stderrPath = pointerOut + QStringLiteral(".err"),
                                                 .extraEnvironment = { { QStringLiteral("WAYLAND_DISPLAY"),
                                                     sway.waylandSocket() } } },
        &error);
    ASSERT_TRUE(pointer) << error.toStdString();
    ASSERT_TRUE(waitFor([&] { return readText(pointerOut).contains(QStringLiteral("ready")) || !pointer->isRunning(); })
        && pointer->isRunning())
        << readText(pointerOut + QStringLiteral(".err")).toStdString();
    // On its text, away from the buttons along its bottom, once the X server has the pointer there: a pointer that
    // came to the seat after the compositor entered the window is told nothing until it enters it anew. Off our
    // main window, which the compositor draws beneath the notice but may keep above it in the X server's order,
    // where the press would go.
    const QPoint at(notice->left() + notice->width() * 3 / 4, notice->top() + notice->height() / 4);
    if (const auto main = sway.windowRect(QStringLiteral("Quenvale")))
        ASSERT_FALSE(main->contains(at)) << "the notice's text is all over our main window";
    const auto pointerAt = [&] {
        const CommandResult where = runCommand(QStringLiteral("env"),
            { QStringLiteral("DISPLAY=") + sway.xDisplay(), QStringLiteral("xdotool"), QStringLiteral("getmouselocation"),
                QStringLiteral("--shell") },
            std::chrono::seconds(30));
        const QString text = QString::fromUtf8(where.standardOutput);
        return text.contains(QStringLiteral("X=%1\n").arg(at.x())) && text.contains(QStringLiteral("Y=%1\n").arg(at.y()));
    };
    ASSERT_TRUE(waitFor([&] {
        return sway.moveTo(QPoint(1, 1)) && sway.moveTo(at) && pointerAt();
    })) << "the X server never had the pointer over the notice";
    ASSERT_TRUE(sway.clickAt(at));
    EXPECT_TRUE(waitFor([&] { return sway.focusedTitle() == title; }))
        << "the click left the focus on " << sway.focusedTitle().toStdString();

    const auto keys = sway.spawn(QStringLiteral("wtype"),
        { QStringLiteral("-k"), QStringLiteral("Tab"), QStringLiteral("-k"), QStringLiteral("Return") });
    ASSERT_TRUE(keys);
    ASSERT_TRUE(waitFor([&] { return keys->exitCode().has_value(); }));
    EXPECT_EQ(keys->exitCode(), std::optional<int>(0));
    EXPECT_TRUE(waitFor([&] { return !sway.windowNames().contains(title); }))
        << "Return did not close the notice; focused: " << sway.focusedTitle().toStdString();
    // The answer ran before the notice closed: a feedback window it opened would already be on the X server.
    const CommandResult feedback = runCommand(QStringLiteral("env"),
        { QStringLiteral("DISPLAY=") + sway.xDisplay(), QStringLiteral("xdotool"), QStringLiteral("search"),
            QStringLiteral("--name"), QStringLiteral("^(Il tuo parere su Quenvale|Your feedback on Quenvale)$") },
        std::chrono::seconds(30));
    ASSERT_TRUE(feedback.started && !feedback.timedOut);
    EXPECT_TRUE(feedback.standardOutput.trimmed().isEmpty()) << "Tab never reached the notice: Return gave the default "
                                                                 "answer and opened the feedback window";
}

} // namespace wayland_program
