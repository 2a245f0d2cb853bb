// The program as a Linux desktop shows it, run whole on a private display: messages reach a user who has no tray
// through the desktop's notification server (a real one, dunst, on a bus of the test's own), a tray host keeps them
// in the tray, and the windows carry the main menu's keys.
#include "ProgramLog.h"
#include "SplitTyping.h"
#include "WindowPixels.h"
#include "core/SettingsKeys.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/Clipboard.h"
#include "platform/FrontmostApplication.h"
#include "core/AppFolders.h"
#include "core/Settings.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyTable.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/EachWindowManager.h"
#include "support/LogLines.h"
#include "support/PrivateSessionBus.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/SignedInDesktop.h"
#include "support/TextReceiverWindow.h"
#include "support/TestEnvironment.h"
#include "support/XDisplayControl.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <signal.h>

// A namespace of its own: the file shares a unity build with the other program tests.
namespace desktop_citizen {

// dunst on the display and the bus, printing every notification it gets.
class NotificationServer final {
public:
    NotificationServer(const XvfbSession& session, const PrivateSessionBus& bus)
        : m_bus(bus)
    {
        m_printed = temporaryDirectory()
            + QStringLiteral("/dunst-%1.txt").arg(QUuid::createUuid().toString(QUuid::Id128));
        // Notifications stay until replaced: the test counts them, however slowly the machine reaches the count.
        const QString config = m_printed + QStringLiteral(".conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write("[urgency_low]\n    timeout = 0\n[urgency_normal]\n"
                                                           "    timeout = 0\n[urgency_critical]\n    timeout = 0\n")
                < 0) {
            m_error = QStringLiteral("cannot write dunst's configuration");
            return;
        }
        file.close();
        ChildProcess::Options options;
        options.program = QStringLiteral("dunst");
        options.arguments = { QStringLiteral("-conf"), config, QStringLiteral("-print") };
        options.stdoutPath = m_printed;
        options.extraEnvironment.insert(QStringLiteral("DISPLAY"), session.displayName());
        options.extraEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        m_process = ChildProcess::spawn(options, &m_error);
        if (m_process && !waitFor([&] { return bus.hasOwner(QStringLiteral("org.freedesktop.Notifications")); }))
            m_error = QStringLiteral("dunst did not take org.freedesktop.Notifications");
    }
    [[nodiscard]] bool isRunning() const { return m_process && m_error.isEmpty(); }
    [[nodiscard]] QString error() const { return m_error; }
    // What dunst printed: one block per notification it got, with its summary, body and id.
    [[nodiscard]] QString printed() const { return readText(m_printed); }
    // The notifications on the display now, by dunst's own count.
    [[nodiscard]] int displayed() const
    {
        const CommandResult count = runCommand(QStringLiteral("env"),
            { QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_bus.address(), QStringLiteral("dunstctl"),
                QStringLiteral("count"), QStringLiteral("displayed") },
            std::chrono::seconds(10));
        bool ok = false;
        const int n = QString::fromUtf8(count.standardOutput).trimmed().toInt(&ok);
        return count.succeeded() && ok ? n : -1;
    }

private:
    const PrivateSessionBus& m_bus;
    QString m_printed;
    QString m_error;
    std::unique_ptr<ChildProcess> m_process;
};

int count(const QString& text, const QString& piece)
{
    return int(text.count(piece));
}

// The ids dunst printed, in order.
QStringList printedIds(const QString& printed)
{
    QStringList ids;
    static const QRegularExpression id(QStringLiteral("\\bid: (\\d+)"));
    for (auto it = id.globalMatch(printed); it.hasNext();)
        ids << it.next().captured(1);
    return ids;
}

// A signed-in desktop with a session bus of its own and a notification server on it.
struct Desktop {
    PrivateSessionBus bus;
    std::unique_ptr<NotificationServer> notifications;
    // Last, so the program ends before the bus and the notification server it talks to.
    SignedInDesktop user;

    explicit Desktop(SignedInDesktop::Options options)
        : user(withNotificationTools(std::move(options)))
    {
    }
    // The display, the user's peers, the bus and the notification server, or a failure naming the peer.
    [[nodiscard]] QString start()
    {
        if (!user.start())
            return user.error();
        if (!bus.isRunning())
            return bus.error();
        notifications = std::make_unique<NotificationServer>(user.session(), bus);
        return notifications->isRunning() ? QString() : notifications->error();
    }
    // The program's environment on this display and bus; without a sound server of the test's its microphone is
    // one that is not there. The bus starts the desktop's Secret Service when asked: a keyring without the token,
    // so the program reads it from the owner-only file behind the keyring, where the sign-in kept it.
    [[nodiscard]] QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = user.environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        if (!env.contains(QStringLiteral("PULSE_SERVER")))
            env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + temporaryDirectory() + QStringLiteral("/no-sound-server"));
        return env;
    }
    [[nodiscard]] bool launch() { return user.launch(programEnvironment()); }
    XvfbSession& session() { return user.session(); }
    [[nodiscard]] const XvfbSession& session() const { return user.session(); }

private:
    static SignedInDesktop::Options withNotificationTools(SignedInDesktop::Options options)
    {
        options.programs << QStringLiteral("dbus-daemon") << QStringLiteral("dunst") << QStringLiteral("dunstctl");
        return options;
    }
};

// The dictation shortcut pressed and released, as a user's hand would.
void pressDictationKeys(const XvfbSession& session)
{
    ASSERT_TRUE(session.xdotool({ QStringLiteral("key"), QStringLiteral("alt+space") }));
}

TEST(DesktopCitizen, withoutATrayAFailedDictationIsADesktopNotificationThatReplacesTheLast)
{
    // Signed in, so a dictation is let through to the microphone, which fails.
    Desktop desktop({ .email = QStringLiteral("senza.vassoio@example.com") });
    const QString failure = desktop.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    const LogMark mark;
    ASSERT_TRUE(desktop.launch()) << desktop.user.error().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("nessuna area di notifica")));

    // Two dictations that cannot record: two messages, one notification on the display.
    ASSERT_NO_FATAL_FAILURE(pressDictationKeys(desktop.session()));
    ASSERT_TRUE(waitUntil([&] { return count(desktop.notifications->printed(), QStringLiteral("Quenvale")) >= 1; }))
        << mark.since().toStdString();
    ASSERT_TRUE(mark.waitFor(QStringLiteral("errore dettatura: "))) << mark.since().toStdString();
    const QString logged = mark.since();
    const qsizetype at = logged.indexOf(QStringLiteral("errore dettatura: "));
    const QString message = logged.mid(at + 18, logged.indexOf(QLatin1Char('\n'), at) - at - 18).trimmed();
    ASSERT_FALSE(message.isEmpty());
    EXPECT_TRUE(desktop.notifications->printed().contains(message.left(40))) << desktop.notifications->printed().toStdString();

    ASSERT_NO_FATAL_FAILURE(pressDictationKeys(desktop.session()));
    ASSERT_TRUE(waitUntil([&] { return printedIds(desktop.notifications->printed()).size() >= 2; }))
        << desktop.notifications->printed().toStdString();
    const QStringList ids = printedIds(desktop.notifications->printed());
    EXPECT_EQ(ids[0], ids[1]) << "the second message replaces the first: " << desktop.notifications->printed().toStdString();
    EXPECT_EQ(desktop.notifications->displayed(), 1);
}

// The pixels of a window close to a colour, counted.
int pixelsNear(const QImage& image, QColor colour)
{
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) < 40 && std::abs(p.green() - colour.green()) < 40
                && std::abs(p.blue() - colour.blue()) < 40)
                ++near;
        }
    return near;
}

// A dictation the speech server cannot recognise: its message reaches the notification server, and the pill
// shows the user on the screen itself that this dictation failed (a red cross where the bar is).
TEST(DesktopCitizen, withoutATrayAFailedRecognitionIsANotificationAndACrossOnThePill)
{
    // The shortcut alone starts the dictation: a bare Alt hold would race it.
    Desktop desktop({ .email = QStringLiteral("non.riconosciuto@example.com"),
        .settings = { { SettingsKeys::holdOptionToDictate, false } },
        .sound = true,
        .speechReply = QStringLiteral("{\"error\":\"failed to decode audio\"}") });
    const QString failure = desktop.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    PulseServer& pulse = desktop.user.pulse();
    const QString tone = testHome() + QStringLiteral("/unrecognised-speech.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 8.0, 0.5));

    QProcessEnvironment env = desktop.programEnvironment();
    env.insert(QStringLiteral("STANDIN_WHISPER_STATUS"), QStringLiteral("500"));

    const LogMark mark;
    ASSERT_TRUE(desktop.user.launch(env)) << desktop.user.error().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("nessuna area di notifica")));

    const auto player = pulse.play(tone);
    ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
    ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
    ASSERT_TRUE(mark.waitFor(QStringLiteral("PTT start"))) << mark.since().toStdString();
    pump(2500);
    ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }));

    ASSERT_TRUE(mark.waitFor(QStringLiteral("errore dettatura: "))) << mark.since().toStdString();
    const QString logged = mark.since();
    const qsizetype at = logged.indexOf(QStringLiteral("errore dettatura: "));
    const QString message = logged.mid(at + 18, logged.indexOf(QLatin1Char('\n'), at) - at - 18).trimmed();
    ASSERT_FALSE(message.isEmpty());
    // The pill the program says it showed, read back from the X server while it is up (it goes after a
    // few seconds): the cross's red is on it once the window has been painted.
    ASSERT_TRUE(mark.waitFor(QStringLiteral("overlay: dettatura non riuscita, croce sulla pillola")))
        << mark.since().toStdString();
    static const QRegularExpression shown(
        QStringLiteral("croce sulla pillola \\(finestra ([0-9]+), -?[0-9]+,-?[0-9]+ ([0-9]+)×([0-9]+)\\)"));
    const auto match = shown.match(mark.since());
    ASSERT_TRUE(match.hasMatch()) << mark.since().toStdString();
    const QRect pillArea(0, 0, match.captured(2).toInt(), match.captured(3).toInt());
    EXPECT_TRUE(waitUntil([&] {
        const QImage pill = windowPixels(desktop.session().displayName(), match.captured(1), pillArea);
        return !pill.isNull() && pixelsNear(pill, QColor(235, 66, 61)) >= 20;
    })) << "no red cross on the pill while it was shown";

    EXPECT_TRUE(waitUntil([&] { return desktop.notifications->printed().contains(message.left(40)); }))
        << desktop.notifications->printed().toStdString();
}

TEST(DesktopCitizen, withATrayTheMessageStaysInTheTrayAndNoNotificationGoesOut)
{
    Desktop desktop({ .email = QStringLiteral("con.vassoio@example.com"), .tray = true });
    const QString failure = desktop.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    TrayHost& tray = desktop.user.tray();

    const LogMark mark;
    ASSERT_TRUE(desktop.launch()) << desktop.user.error().toStdString();
    RunningProgram& program = desktop.user.program();
    EXPECT_FALSE(mark.since().contains(QStringLiteral("nessuna area di notifica")));
    ASSERT_NO_FATAL_FAILURE(pressDictationKeys(desktop.session()));
    ASSERT_TRUE(mark.waitFor(QStringLiteral("errore dettatura: "))) << mark.since().toStdString();
    pump(1000);
    EXPECT_FALSE(desktop.notifications->printed().contains(QStringLiteral("Quenvale")))
        << desktop.notifications->printed().toStdString();
    // The icon and its menu still answer: the menu opens from the icon and its last entry quits.
    ASSERT_TRUE(tray.chooseFromMenuBottom(1)) << tray.error().toStdString();
    ASSERT_TRUE(program.process.waitForFinished(int(peerDeadline.count()))) << "the tray's Quit did not quit";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The program's windows carry the main menu: Ctrl+, on the main window opens the settings, a minimized settings
// window comes back when its opener is used again, and Ctrl+Q quits.
TEST(DesktopCitizen, mainMenuKeysOpenSettingsBringBackAMinimizedWindowAndQuit)
{
    // Nobody signed in and no backend: the windows and their keys need neither.
    Desktop desktop({ .backend = false });
    const QString failure = desktop.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    const LogMark mark;
    ASSERT_TRUE(desktop.launch()) << desktop.user.error().toStdString();
    RunningProgram& program = desktop.user.program();
    // A second start without links asks the running copy for its main window.
    RunningProgram second(desktop.programEnvironment());
    ASSERT_TRUE(second.process.waitForFinished(int(peerDeadline.count())));
    std::optional<std::pair<QString, QRect>> main;
    ASSERT_TRUE(waitUntil([&] {
        main = findWindow(desktop.session(), { QStringLiteral("--name"), QStringLiteral("^Quenvale$") },
            [](const QRect& r) { return r.width() > 600 && r.height() > 400; });
        return main.has_value();
    })) << "the main window is not on the display";

    const auto keysOnMain = [&](const QString& keys) {
        return desktop.session().xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), main->first })
            && desktop.session().xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
    };
    const auto settingsShown = [&] {
        return findWindow(desktop.session(), { QStringLiteral("--name"), QStringLiteral("^Impostazioni Quenvale$") },
            [](const QRect& r) { return r.width() > 600; });
    };
    ASSERT_TRUE(keysOnMain(QStringLiteral("ctrl+comma")));
    std::optional<std::pair<QString, QRect>> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = settingsShown()).has_value(); })) << "Ctrl+, opened no settings";

    ASSERT_TRUE(desktop.session().xdotool({ QStringLiteral("windowminimize"), QStringLiteral("--sync"), settings->first }));
    ASSERT_TRUE(waitUntil([&] { return !settingsShown().has_value(); })) << "the settings window did not minimize";
    ASSERT_TRUE(keysOnMain(QStringLiteral("ctrl+comma")));
    EXPECT_TRUE(waitUntil([&] { return settingsShown().has_value(); })) << "the minimized settings did not come back";

    ASSERT_TRUE(keysOnMain(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(program.process.waitForFinished(int(peerDeadline.count()))) << "Ctrl+Q did not quit";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
}

// Where the desktop gives no global keys, its own shortcut runs "quenvale --dictation toggle": the first starts a
// hands-free dictation in the running program, the second stops it, and the text lands in the focused window.
TEST(DesktopCitizen, dictationToggledFromTheCommandLineTypesIntoTheFocusedWindow)
{
    const QString spoken = QStringLiteral("dettato dalla riga di comando");
    Desktop desktop({ .email = QStringLiteral("riga.di.comando@example.com"),
        .sound = true,
        .speechReply = SignedInDesktop::speechSaying(spoken) });
    const QString failure = desktop.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    PulseServer& pulse = desktop.user.pulse();
    const QString tone = testHome() + QStringLiteral("/command-line-speech.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 8.0, 0.5));
    const QProcessEnvironment env = desktop.programEnvironment();

    const LogMark mark;
    ASSERT_TRUE(desktop.user.launch(env)) << desktop.user.error().toStdString();
    RunningProgram& program = desktop.user.program();
    ASSERT_TRUE(mark.waitFor(QStringLiteral("dbus: comandi di dettatura su org.quenvale.Quenvale")))
        << mark.since().toStdString();

    QString error;
    const auto front = LinuxFacilities::makeX11FrontmostApplication(desktop.session().displayName(), &error);
    ASSERT_TRUE(front) << error.toStdString();
    const QString received = testHome() + QStringLiteral("/command-line-received.txt");
    QFile::remove(received);
    const auto receiver = startTextReceiver(desktop.session(), *front, received, QStringLiteral("QvReceiver"));
    ASSERT_TRUE(receiver) << "the receiving window never became the active one";

    const auto toggle = [&] {
        RunningProgram command(env, { QStringLiteral("--dictation"), QStringLiteral("toggle") });
        return command.process.waitForFinished(int(peerDeadline.count()))
            && command.process.exitStatus() == QProcess::NormalExit && command.process.exitCode() == 0;
    };
    const auto player = pulse.play(tone);
    ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
    ASSERT_TRUE(toggle()) << "the first toggle was not taken";
    ASSERT_TRUE(mark.waitFor(QStringLiteral("dettatura: comando esterno toggle"))) << mark.since().toStdString();
    ASSERT_TRUE(mark.waitFor(QStringLiteral("PTT start"))) << mark.since().toStdString();
    pump(2500);
    ASSERT_TRUE(toggle()) << "the second toggle was not taken";
    EXPECT_TRUE(waitUntil([&] { return readText(received).contains(spoken, Qt::CaseInsensitive); }))
        << "received: " << readText(received).toStdString() << "\n"
        << mark.since().toStdString();

    // Without a running copy the command says so and fails.
    program.stop();
    RunningProgram orphan(env, { QStringLiteral("--dictation"), QStringLiteral("toggle") });
    ASSERT_TRUE(orphan.process.waitForFinished(int(peerDeadline.count())));
    EXPECT_EQ(orphan.process.exitCode(), 1);
    RunningProgram wrong(env, { QStringLiteral("--dictation"), QStringLiteral("pause") });
    ASSERT_TRUE(wrong.process.waitForFinished(int(peerDeadline.count())));
    EXPECT_EQ(wrong.process.exitCode(), 2);
}

// A signed-in user dictating from the command line into a real xterm on a desktop with a notification server:
// speech plays on the sound server, the stand-in speech server hears `spoken`, and the terminal's program writes
// every byte it receives to a file.
struct DictationIntoXterm {
    DictationIntoXterm() = default;
    explicit DictationIntoXterm(WindowManager windowManager)
        : manager(windowManager)
    {
    }
    DictationIntoXterm(QString words, WindowManager windowManager)
        : spoken(std::move(words))
        , manager(windowManager)
    {
    }
    QString received = testHome() + QStringLiteral("/xterm-received.txt");
    QString spoken = QStringLiteral("parole per il terminale");
    WindowManager manager = WindowManager::openbox;
    Desktop desktop { { .email = QStringLiteral("terminale@example.com"),
        .windowManager = manager,
        .sound = true,
        .speechReply = SignedInDesktop::speechSaying(spoken),
        .programs = { QStringLiteral("xterm") } } };
    QProcessEnvironment env;
    std::shared_ptr<FrontmostApplication> front;
    std::unique_ptr<ChildProcess> xterm;
    std::unique_ptr<ChildProcess> player;

    // Everything up to the program's start; `prepare` changes the user's defaults before it.
    void setUp(const std::function<void()>& prepare)
    {
        const QString failure = desktop.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        PulseServer& pulse = desktop.user.pulse();
        const QString tone = testHome() + QStringLiteral("/xterm-speech.wav");
        // Long enough for two dictations on a machine slowed by a whole test run.
        ASSERT_TRUE(pulse.makeTone(tone, 180.0, 0.5));
        prepare();
        env = desktop.programEnvironment();
        QString error;
        front = LinuxFacilities::makeX11FrontmostApplication(desktop.session().displayName(), &error);
        ASSERT_TRUE(front) << error.toStdString();
        QFile::remove(received);
        xterm = desktop.session().spawn(QStringLiteral("xterm"),
            { QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("stty raw -echo; exec cat > '%1'").arg(received) });
        ASSERT_TRUE(xterm);
        ASSERT_TRUE(waitUntilActive(desktop.session(), *front, xterm->pid())) << "the xterm never came to the front";
        player = pulse.play(tone);
        ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
    }
    // `quenvale --dictation <word>`, as the desktop's shortcut runs it; true when the command says it was taken.
    [[nodiscard]] bool send(const QString& word) const
    {
        RunningProgram command(env, { QStringLiteral("--dictation"), word });
        return command.process.waitForFinished(int(peerDeadline.count()))
            && command.process.exitStatus() == QProcess::NormalExit && command.process.exitCode() == 0;
    }
    [[nodiscard]] bool toggle() const { return send(QStringLiteral("toggle")); }
    // One hands-free dictation, started and stopped from the command line; true once the terminal holds
    // `times` copies of the words.
    void dictate(const LogMark& mark, int times) const
    {
        // The dictation before has ended: its audio is archived after its text is typed.
        ASSERT_TRUE(waitFor([&] { return mark.linesWith(QStringLiteral("audio archiviato: ")).size() >= times - 1; }))
            << mark.since().toStdString();
        const qsizetype started = mark.linesWith(QStringLiteral("PTT start")).size();
        ASSERT_TRUE(toggle()) << "the first toggle was not taken";
        ASSERT_TRUE(waitFor([&] { return mark.linesWith(QStringLiteral("PTT start")).size() > started; }))
            << mark.since().toStdString();
        pump(2500);
        ASSERT_TRUE(toggle()) << "the second toggle was not taken";
        EXPECT_TRUE(waitUntil([&] { return readText(received).count(spoken, Qt::CaseInsensitive) >= times; }))
            << "received: " << readText(received).toStdString() << "\n"
            << mark.since().toStdString();
    }
    // The program started; its launch shows its main window (no tray here); the user goes back to the terminal.
    void launch(const LogMark& mark)
    {
        ASSERT_TRUE(desktop.user.launch(env)) << desktop.user.error().toStdString();
        ASSERT_TRUE(mark.waitFor(QStringLiteral("dbus: comandi di dettatura su org.quenvale.Quenvale")))
            << mark.since().toStdString();
        // The main window maps (and takes the focus) when the window manager gets to it: only then back.
        ASSERT_TRUE(waitFor([&] {
            return findWindow(desktop.session(), programWindows, [](const QRect& rect) { return rect.width() >= 600; })
                .has_value();
        })) << "the main window never showed";
        ASSERT_TRUE(waitUntilActive(desktop.session(), *front, xterm->pid())) << "the xterm never came back to the front";
    }
    // The active window is still the terminal's.
    [[nodiscard]] bool terminalInFront() const
    {
        const auto app = front->frontmost();
        return app && app->pid == xterm->pid();
    }
    // The active window's title, for a failure message.
    [[nodiscard]] std::string activeWindowName() const
    {
        return desktop.session()
            .xdotoolResult({ QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") })
            .standardOutput.toStdString();
    }
    // The program's visible window whose title holds the text.
    [[nodiscard]] QString windowNamed(const QString& title) const
    {
        QString id;
        waitFor([&] {
            const CommandResult found = desktop.session().xdotoolResult(
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title });
            id = QString::fromUtf8(found.standardOutput).trimmed().section(u'\n', 0, 0);
            return !id.isEmpty();
        });
        return id;
    }
};

// Signed in a moment ago and dictating into a terminal: the audios notice that falls due then waits for the
// dictation to end, and opens behind the terminal, which keeps the keyboard; a notification says it waits.
TEST(DesktopCitizen, theAudiosNoticeDueDuringADictationWaitsAndLeavesTheFocusToTheTerminal)
{
    DictationIntoXterm run;
    ASSERT_NO_FATAL_FAILURE(
        run.setUp([] { removeSetting(UserDefaults::standard(), SettingsKeys::audiosSyncIntroAnswered); }));
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(run.launch(mark));
    // The notice falls due four seconds after the launch, before or during the dictation.
    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 1));
    EXPECT_FALSE(mark.since().contains(QStringLiteral("iniezione rifiutata"))) << mark.since().toStdString();

    // The notice is a narrow window of its own beside the main window.
    const auto notice = [&] {
        return findWindow(run.desktop.session(), programWindows, [](const QRect& rect) { return rect.width() >= 400 && rect.width() < 600 && rect.height() >= 200; });
    };
    EXPECT_TRUE(waitFor([&] { return notice().has_value(); })) << "the notice never opened\n" << mark.since().toStdString();
    EXPECT_TRUE(run.terminalInFront()) << "the notice took the keyboard from the terminal: "
                                       << QString::fromUtf8(run.desktop.session()
                                                                .xdotoolResult({ QStringLiteral("getactivewindow"),
                                                                    QStringLiteral("getwindowname") })
                                                                .standardOutput)
                                              .toStdString();
    EXPECT_TRUE(waitFor([&] { return run.desktop.notifications->printed().contains(QStringLiteral("sincronizzano")); }))
        << run.desktop.notifications->printed().toStdString();
    // What the user types next still reaches the terminal.
    ASSERT_TRUE(run.desktop.session().xdotool({ QStringLiteral("type"), QStringLiteral("ok") }));
    EXPECT_TRUE(waitUntil([&] { return readText(run.received).endsWith(QStringLiteral("ok")); }))
        << readText(run.received).toStdString();
}

// The twentieth dictation makes the feedback prompt due; the dictation right after it still reaches the
// terminal, and the prompt is on screen without the keyboard.
TEST(DesktopCitizen, theFeedbackPromptAfterTheTwentiethDictationLeavesTheNextOneToTheTerminal)
{
    DictationIntoXterm run;
    ASSERT_NO_FATAL_FAILURE(run.setUp([] { setDictationCount(UserDefaults::standard(), 19); }));
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(run.launch(mark));
    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 1));
    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 2));
    EXPECT_FALSE(mark.since().contains(QStringLiteral("iniezione rifiutata"))) << mark.since().toStdString();
    const QString prompt = run.windowNamed(QStringLiteral("Come ti trovi con Quenvale?"));
    ASSERT_FALSE(prompt.isEmpty()) << "the prompt never opened\n" << mark.since().toStdString();
    EXPECT_TRUE(run.terminalInFront()) << "the prompt took the keyboard from the terminal";
}

// The desktop's start sent a tenth of a second after its stop is no bounce of a key: the next dictation is
// recorded and typed too.
TEST(DesktopCitizen, aStartATenthOfASecondAfterAStopRecordsAndTypesTheNextDictation)
{
    DictationIntoXterm run;
    ASSERT_NO_FATAL_FAILURE(run.setUp([] {}));
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(run.launch(mark));
    const auto starts = [&] { return mark.linesWith(QStringLiteral("PTT start")).size(); };
    ASSERT_TRUE(run.send(QStringLiteral("start"))) << mark.since().toStdString();
    ASSERT_TRUE(waitFor([&] { return starts() == 1; })) << mark.since().toStdString();
    pump(2500);
    ASSERT_TRUE(run.send(QStringLiteral("stop"))) << mark.since().toStdString();
    pump(100);
    ASSERT_TRUE(run.send(QStringLiteral("start"))) << "the start after the stop was refused\n" << mark.since().toStdString();
    ASSERT_TRUE(waitFor([&] { return starts() == 2; })) << mark.since().toStdString();
    pump(2500);
    ASSERT_TRUE(run.send(QStringLiteral("stop"))) << mark.since().toStdString();
    EXPECT_TRUE(waitUntil([&] { return readText(run.received).count(run.spoken, Qt::CaseInsensitive) == 2; }))
        << "received: " << readText(run.received).toStdString() << "\n"
        << mark.since().toStdString();
    // Nothing left to stop: the command says so and fails.
    EXPECT_FALSE(run.send(QStringLiteral("stop")));
}

// The archive still encoding the audio of the dictation before (its ffmpeg held until the test lets it go, as on a
// machine where encoding lags behind): the next start records and types at once, and the archive catches up after.
TEST(DesktopCitizen, aStartWhileTheArchiveStillEncodesRecordsAndTypesTheNextDictation)
{
    const QString realEncoder = findOnPath(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(realEncoder.isEmpty()) << "ffmpeg is needed (scripts/setup installs it)";
    // An ffmpeg first on the program's path: an AAC encoding says it began and waits for the test's word.
    const QString held = testHome() + QStringLiteral("/held-encoder");
    QDir(held).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(held));
    const QString encoder = held + QStringLiteral("/ffmpeg");
    ASSERT_TRUE(writeFileAtomically(encoder,
        QStringLiteral("#!/bin/sh\n"
                       "case \" $* \" in *\" aac \"*)\n"
                       "  touch '%1/began'\n"
                       "  i=0; while [ ! -e '%1/let-go' ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done ;;\n"
                       "esac\n"
                       "exec '%2' \"$@\"\n")
            .arg(held, realEncoder)
            .toUtf8()));
    ASSERT_TRUE(QFile::setPermissions(encoder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Let go whatever happens, so no encoder outlives the test.
    const auto letGo = qScopeGuard([&] { (void)writeFileAtomically(held + QStringLiteral("/let-go"), QByteArray()); });
    DictationIntoXterm run;
    ASSERT_NO_FATAL_FAILURE(run.setUp([] {}));
    run.env.insert(QStringLiteral("PATH"), held + u':' + run.env.value(QStringLiteral("PATH")));
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(run.launch(mark));
    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 1));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(held + QStringLiteral("/began")); }))
        << "the archive never began encoding\n" << mark.since().toStdString();

    const auto starts = [&] { return mark.linesWith(QStringLiteral("PTT start")).size(); };
    ASSERT_TRUE(run.toggle()) << mark.since().toStdString();
    ASSERT_TRUE(waitFor([&] { return starts() == 2; })) << "the start did nothing\n" << mark.since().toStdString();
    pump(2500);
    ASSERT_TRUE(run.toggle()) << mark.since().toStdString();
    EXPECT_TRUE(waitUntil([&] { return readText(run.received).count(run.spoken, Qt::CaseInsensitive) == 2; }))
        << "received: " << readText(run.received).toStdString() << "\n"
        << mark.since().toStdString();
    EXPECT_TRUE(mark.linesWith(QStringLiteral("audio archiviato: ")).isEmpty()) << "the archive was not held";

    ASSERT_TRUE(writeFileAtomically(held + QStringLiteral("/let-go"), QByteArray()));
    EXPECT_TRUE(waitUntil([&] { return mark.linesWith(QStringLiteral("audio archiviato: ")).size() == 2; }))
        << mark.since().toStdString();
}

// The notices the program opens by itself while the user works in a terminal: the alert about a shortcut another
// client holds (at the launch, beside the main window; the user goes back to the terminal) and the notice about a
// damaged history set aside (after the first dictation saves the history, while the terminal has the keyboard).
// Each is on screen, and the terminal keeps the keyboard, as the X server tells: the next dictation lands whole
// in the terminal and leaves the notices unanswered.
TEST(DesktopCitizen, noticesTheProgramOpensByItselfLeaveTheKeyboardToTheTerminal)
{
    DictationIntoXterm run;
    ASSERT_NO_FATAL_FAILURE(run.setUp([] {
        QFile history(userDataDirectory(UserDefaults::standard()) + QStringLiteral("/history.jsonl"));
        ASSERT_TRUE(history.open(QIODevice::WriteOnly));
        history.write("{\"id\": \"half a rec\n");
    }));
    // Another client holds Alt+Space, as many window managers do.
    QString error;
    const auto holder = LinuxFacilities::makeX11GlobalHotKeys(run.desktop.session().displayName(), &error);
    ASSERT_TRUE(holder) << error.toStdString();
    ASSERT_EQ(holder->registerHotKey(9, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::registered);

    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(run.launch(mark));
    const auto activeWindowName = [&] {
        return QString::fromUtf8(run.desktop.session()
                                     .xdotoolResult({ QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") })
                                     .standardOutput)
            .toStdString();
    };
    const QString conflict = run.windowNamed(QStringLiteral("Spazio già in uso"));
    ASSERT_FALSE(conflict.isEmpty()) << "the shortcut alert never showed\n" << mark.since().toStdString();
    EXPECT_TRUE(run.terminalInFront()) << "the shortcut alert took the keyboard from " << activeWindowName();

    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 1));
    ASSERT_TRUE(mark.waitFor(QStringLiteral("avviso file messo da parte: "))) << mark.since().toStdString();
    const QString damaged = run.windowNamed(QStringLiteral("La cronologia conteneva dati danneggiati, messi da parte"));
    ASSERT_FALSE(damaged.isEmpty()) << "the damaged-file notice never showed\n" << mark.since().toStdString();
    EXPECT_TRUE(run.terminalInFront()) << "the damaged-file notice took the keyboard: " << activeWindowName();

    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 2));
    EXPECT_EQ(readText(run.received), run.spoken + QLatin1Char(' ') + run.spoken);
    EXPECT_TRUE(run.terminalInFront()) << activeWindowName();
    // Neither notice was answered by the typing.
    EXPECT_EQ(run.windowNamed(QStringLiteral("Spazio già in uso")), conflict);
    EXPECT_EQ(run.windowNamed(QStringLiteral("La cronologia conteneva dati danneggiati, messi da parte")), damaged);
}

// The separating space follows the window: after the terminal the user dictated into is closed, a new terminal
// of the same application gets the next dictation without a leading space (which would also keep a shell
// command out of its history).
TEST(DesktopCitizen, aNewWindowOfTheSameApplicationGetsNoLeadingSpace)
{
    DictationIntoXterm run;
    ASSERT_NO_FATAL_FAILURE(run.setUp([] {}));
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(run.launch(mark));
    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 1));
    ASSERT_EQ(readText(run.received), run.spoken);

    const qint64 first = run.xterm->pid();
    run.xterm.reset();
    ASSERT_TRUE(waitFor([&] {
        const auto app = run.front->frontmost();
        return !app || app->pid != first;
    })) << "the first terminal did not go";
    const QString before = readText(run.received);
    QFile::remove(run.received);
    run.xterm = run.desktop.session().spawn(QStringLiteral("xterm"),
        { QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("stty raw -echo; exec cat > '%1'").arg(run.received) });
    ASSERT_TRUE(run.xterm);
    ASSERT_TRUE(waitUntilActive(run.desktop.session(), *run.front, run.xterm->pid())) << "the new xterm never came to the front";
    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 1));
    EXPECT_EQ(readText(run.received), run.spoken) << "the first terminal had: " << before.toStdString() << "\n"
                                                  << mark.since().toStdString();
}

// What the typing's outcome rests on differs between window managers (where the focus goes while no window is active,
// their frames, how they move the focus and give it to windows nobody asked for): these cases run under each.
class DesktopCitizenUnderEachWindowManager : public ::testing::TestWithParam<WindowManager> { };
INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopCitizenUnderEachWindowManager,
    eachWindowManager(), windowManagerCaseName);

// Dictations stopped while no application's window takes keys: the focus where the window manager keeps it while no
// window is active (a window of its own, or the root with the pointer over nothing), no focus at all, the focus
// following a pointer over no window or over a frame's title bar (the window manager, paused, cannot hand the focus
// back meanwhile). Each is refused before its first key, the words are on the clipboard, the user is told, and the
// terminal got nothing; the next dictation into it lands whole.
TEST_P(DesktopCitizenUnderEachWindowManager, aDictationWhileNoWindowTakesKeysIsRefusedAndLeftOnTheClipboard)
{
    DictationIntoXterm run(GetParam());
    ASSERT_NO_FATAL_FAILURE(run.setUp([] {}));
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(run.launch(mark));
    const QString display = run.desktop.session().displayName();
    XDisplayControl control(display);
    ASSERT_TRUE(control.isOpen());
    QString error;
    const auto clipboard = LinuxFacilities::makeX11Clipboard(display, &error);
    ASSERT_TRUE(clipboard) << error.toStdString();
    const auto manager = pid_t(run.desktop.session().windowManagerPid());
    ASSERT_GT(manager, 0);
    const quint64 terminal = run.front->frontmost()->windowId;
    const auto pausedWith = [&](const std::function<void()>& leaveFocus) {
        return [&, leaveFocus] {
            ::kill(manager, SIGSTOP);
            leaveFocus();
        };
    };
    const auto resumed = [&] {
        control.focus(terminal);
        ::kill(manager, SIGCONT);
        ASSERT_TRUE(waitUntilActive(run.desktop.session(), *run.front, run.xterm->pid()));
    };
    struct Row {
        const char* name;
        std::function<void()> leaveFocus;
        std::function<void()> giveBack;
    };
    const auto pointerAt = [&](QPoint at) {
        ASSERT_TRUE(run.desktop.session().xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"),
            QString::number(at.x()), QString::number(at.y()) }));
    };
    const QPoint overNoWindow(1020, 760);
    const std::vector<Row> rows = {
        { "where the window manager keeps the focus while no window is active", pausedWith([&] {
             pointerAt(overNoWindow);
             control.focus(run.desktop.session().idleFocus());
         }),
            resumed },
        { "no focus", pausedWith([&] { control.focusNone(); }), resumed },
        { "the focus following a pointer over no window", pausedWith([&] {
             pointerAt(overNoWindow);
             control.focusPointerRoot();
         }),
            resumed },
        { "the focus following a pointer over the terminal's title bar", pausedWith([&] {
             const QRect area = control.onScreen(terminal);
             pointerAt(QPoint(area.center().x(), area.top() - 4));
             control.focusPointerRoot();
         }),
            resumed },
    };
    const auto refusals = [&] { return mark.linesWith(QStringLiteral("iniezione rifiutata (cannotType(")).size(); };
    int told = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(clipboard->setText(QStringLiteral("prima")));
        const qsizetype refused = refusals();
        const qsizetype started = mark.linesWith(QStringLiteral("PTT start")).size();
        ASSERT_TRUE(run.toggle());
        ASSERT_TRUE(waitFor([&] { return mark.linesWith(QStringLiteral("PTT start")).size() > started; }))
            << mark.since().toStdString();
        pump(2500);
        ASSERT_NO_FATAL_FAILURE(row.leaveFocus());
        ASSERT_TRUE(run.toggle());
        const bool wasRefused = waitUntil([&] { return refusals() > refused; });
        ASSERT_NO_FATAL_FAILURE(row.giveBack());
        ASSERT_TRUE(wasRefused) << mark.since().toStdString();
        EXPECT_TRUE(waitFor([&] {
            const auto text = clipboard->text();
            return text && text->contains(run.spoken, Qt::CaseInsensitive);
        })) << clipboard->text().value_or(QString()).toStdString();
        // dunst prints each notification's text twice (as it came and as it shows it): its bodies are counted.
        ++told;
        EXPECT_TRUE(waitFor([&] {
            return count(run.desktop.notifications->printed(), QStringLiteral("body: 'Non riesco a scrivere qui")) == told;
        })) << run.desktop.notifications->printed().toStdString();
        EXPECT_EQ(readText(run.received), QString()) << "the terminal got keys typed to nobody";
        EXPECT_FALSE(mark.since().contains(QStringLiteral("iniezione completata"))) << mark.since().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 1));
    EXPECT_EQ(readText(run.received), run.spoken);
}

// The user clicks a second terminal while a long dictation is being typed into the first: the typing stops before
// the first key that would reach the second one, the user is told how much was typed, and only the rest is on the
// clipboard. The second terminal gets nothing of it.
TEST_P(DesktopCitizenUnderEachWindowManager, aFocusMovedToAnotherTerminalMidTypingStopsItAndLeavesOnlyTheRestOnTheClipboard)
{
    QString words;
    for (int i = 0; i < 60; ++i)
        words += (i ? QStringLiteral(" parola") : QStringLiteral("parola")) + QString::number(i);
    DictationIntoXterm run(words, GetParam());
    // Typed at the natural pace: long enough to click elsewhere in the middle.
    ASSERT_NO_FATAL_FAILURE(run.setUp(
        [] { writeSetting(UserDefaults::standard(), SettingsKeys::typingSpeed, QStringLiteral("natural")); }));
    const QString secondReceived = testHome() + QStringLiteral("/second-xterm-received.txt");
    QFile::remove(secondReceived);
    const auto second = run.desktop.session().spawn(QStringLiteral("xterm"),
        { QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("stty raw -echo; exec cat > '%1'").arg(secondReceived) });
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntilActive(run.desktop.session(), *run.front, second->pid()));
    const quint64 secondWindow = run.front->frontmost()->windowId;
    run.desktop.session().xdotool({ QStringLiteral("search"), QStringLiteral("--pid"),
        QString::number(run.xterm->pid()), QStringLiteral("windowactivate") });
    ASSERT_TRUE(waitUntilActive(run.desktop.session(), *run.front, run.xterm->pid()));
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(run.launch(mark));
    QString error;
    const auto clipboard = LinuxFacilities::makeX11Clipboard(run.desktop.session().displayName(), &error);
    ASSERT_TRUE(clipboard) << error.toStdString();

    ASSERT_TRUE(run.toggle());
    ASSERT_TRUE(waitFor([&] { return !mark.linesWith(QStringLiteral("PTT start")).isEmpty(); }))
        << mark.since().toStdString();
    pump(2500);
    ASSERT_TRUE(run.toggle());
    ASSERT_TRUE(waitUntil([&] { return readText(run.received).size() > 20; })) << mark.since().toStdString();
    ASSERT_TRUE(run.desktop.session().xdotool({ QStringLiteral("windowactivate"), QString::number(secondWindow) }));
    ASSERT_TRUE(waitUntil([&] { return !mark.linesWith(QStringLiteral("iniezione interrotta (")).isEmpty(); }))
        << mark.since().toStdString();
    EXPECT_FALSE(mark.since().contains(QStringLiteral("iniezione completata"))) << mark.since().toStdString();
    const QString typed = expectTypedThenRestOnClipboard(words, *clipboard, run.received);
    // The message says how much is in the terminal, so that only the rest is pasted.
    const QString told = QStringLiteral("Il focus è passato a un'altra finestra — scritti i primi %1 di %2 caratteri")
                             .arg(typed.size())
                             .arg(words.size());
    EXPECT_TRUE(waitFor([&] { return run.desktop.notifications->printed().contains(told); }))
        << told.toStdString() << "\n" << run.desktop.notifications->printed().toStdString() << "\n"
        << mark.since().toStdString();
    // The second terminal: nothing of the dictation, though what is typed there now arrives.
    ASSERT_TRUE(run.desktop.session().xdotool({ QStringLiteral("type"), QStringLiteral("ok") }));
    EXPECT_TRUE(waitUntil([&] { return readText(secondReceived) == QStringLiteral("ok"); }))
        << readText(secondReceived).toStdString();
}

// A notice of ours open over the terminal the user dictates into (the feedback prompt, moved there): the typer's
// proof that the terminal read its keys (it takes no pings) is a spot of it repainted on request, which must be one the
// notice does not cover. After another client changed the keyboard map, the typer asks for that proof before the first
// key: the dictation lands whole instead of waiting 5 s and being refused.
TEST_P(DesktopCitizenUnderEachWindowManager, aNoticeOverTheTerminalLeavesTheNextDictationWhole)
{
    ASSERT_TRUE(haveProgram(QStringLiteral("setxkbmap"))) << "setxkbmap is needed (scripts/setup installs it)";
    DictationIntoXterm run(GetParam());
    ASSERT_NO_FATAL_FAILURE(run.setUp([] { setDictationCount(UserDefaults::standard(), 19); }));
    const LogMark mark;
    ASSERT_NO_FATAL_FAILURE(run.launch(mark));
    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 1));
    const QString prompt = run.windowNamed(QStringLiteral("Come ti trovi con Quenvale?"));
    ASSERT_FALSE(prompt.isEmpty()) << "the prompt never opened\n" << mark.since().toStdString();
    XDisplayControl control(run.desktop.session().displayName());
    ASSERT_TRUE(control.isOpen());
    const QRect terminal = control.onScreen(run.front->frontmost()->windowId);
    QRect notice = control.onScreen(prompt.toULongLong());
    ASSERT_FALSE(terminal.isEmpty() || notice.isEmpty());
    // Its middle over the terminal's middle. On a busy machine the window manager may frame the notice only now, and
    // the notice then takes its place clear of the terminal again: the move is made again until it holds, as a user
    // drags it back.
    const QPoint to = terminal.center() - QPoint(notice.width() / 2, notice.height() / 2);
    QDeadlineTimer nextMove(0);
    ASSERT_TRUE(waitFor([&] {
        notice = control.onScreen(prompt.toULongLong());
        if (notice.contains(terminal.center()))
            return true;
        if (nextMove.hasExpired()) {
            EXPECT_TRUE(run.desktop.session().xdotool(
                { QStringLiteral("windowmove"), prompt, QString::number(to.x()), QString::number(to.y()) }));
            nextMove.setRemainingTime(1000);
        }
        return false;
    })) << "the prompt never came over the terminal";
    ASSERT_TRUE(run.terminalInFront()) << run.activeWindowName();
    // Another client gives the keyboard its map again.
    ASSERT_TRUE(runCommand(QStringLiteral("setxkbmap"),
        { QStringLiteral("-display"), run.desktop.session().displayName(), QStringLiteral("us") }, peerDeadline)
                    .succeeded());
    ASSERT_NO_FATAL_FAILURE(run.dictate(mark, 2));
    EXPECT_EQ(readText(run.received), run.spoken + QLatin1Char(' ') + run.spoken);
    EXPECT_FALSE(mark.since().contains(QStringLiteral("iniezione rifiutata"))) << mark.since().toStdString();
}

} // namespace desktop_citizen
