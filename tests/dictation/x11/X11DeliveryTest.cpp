#include "core/Injector.h"

#include "support/XDisplayControl.h"

#include "platform/Accessibility.h"
#include "platform/Clipboard.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/InputMonitor.h"
#include "platform/KeyTable.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11DesktopApplications.h"
#include "platform/SyntheticTyper.h"
#include "support/DesktopTestHelpers.h"
#include "support/EachWindowManager.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include <signal.h>

namespace {
// Built beside the tests: <build>/tests/support/XTextReceiver.
QString receiverProgram()
{
    return buildDir() + QStringLiteral("/tests/support/XTextReceiver/qv_x_text_receiver");
}

class X11DeliveryTest : public ::testing::Test {
protected:
    explicit X11DeliveryTest(WindowManager manager = WindowManager::openbox)
        : xvfb(manager)
    {
    }

    void SetUp() override
    {
        for (const char* program : { "Xvfb", "xdotool", "xprop" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for the X11 tests";
        ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
        QString error;
        typer = LinuxFacilities::makeX11SyntheticTyper(xvfb.displayName(), &error);
        front = LinuxFacilities::makeX11FrontmostApplication(xvfb.displayName(), &error);
        clipboard = LinuxFacilities::makeX11Clipboard(xvfb.displayName(), &error);
        ASSERT_TRUE(typer && front && clipboard) << error.toStdString();
        guards.push_back(std::make_shared<ScopedFacility<SyntheticTyper>>(typer));
        guards.push_back(std::make_shared<ScopedFacility<FrontmostApplication>>(front));
        guards.push_back(std::make_shared<ScopedFacility<Clipboard>>(clipboard));
        guards.push_back(std::make_shared<ScopedFacility<Accessibility>>(Accessibility::makeNull()));
        injector = std::make_shared<Injector>(Injector::Facilities { nullptr, front, typer, clipboard });
    }

    // Starts the receiving window and waits until it has the focus.
    void startReceiver(const QStringList& extra = {})
    {
        out = testHome() + QStringLiteral("/received-%1.txt").arg(++receivers);
        receiver = xvfb.spawn(
            receiverProgram(), QStringList { out, QStringLiteral("--class"), QStringLiteral("QvReceiver") } + extra);
        ASSERT_TRUE(receiver);
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(out + QStringLiteral(".ready")); }))
            << "receiver never showed its window, running " << receiver->isRunning() << " exit "
            << receiver->exitCode().value_or(-1);
        ASSERT_TRUE(waitUntilActive(xvfb, *front, receiver->pid()))
            << "receiver never became the active window: "
            << (front->frontmost() ? (
                    front->frontmost()->appId + QStringLiteral(" pid ") + QString::number(front->frontmost()->pid))
                                         .toStdString()
                                   : std::string("none"))
            << " receiver pid " << receiver->pid();
    }

    // Starts a real xterm whose program writes every byte it receives, unechoed, to the received file, and waits
    // until it has the focus and reads raw bytes.
    void startTerminal()
    {
        out = testHome() + QStringLiteral("/received-%1.txt").arg(++receivers);
        receiver = xvfb.spawn(QStringLiteral("xterm"),
            { QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("stty raw -echo; exec cat > '%1'").arg(out) });
        ASSERT_TRUE(receiver);
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(out); })) << "the xterm's program never started";
        ASSERT_TRUE(waitUntilActive(xvfb, *front, receiver->pid())) << "the xterm never became the active window";
    }

    QString received() const { return readText(out); }

    XvfbSession xvfb;
    std::shared_ptr<SyntheticTyper> typer;
    std::shared_ptr<FrontmostApplication> front;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Injector> injector; // over the display's typer, front application and clipboard
    std::vector<std::shared_ptr<void>> guards;
    std::unique_ptr<ChildProcess> receiver;
    QString out;
    int receivers = 0;
};

// What the typing's outcome rests on differs between window managers: where the keyboard focus goes while no window
// is active, their frames, how the focus moves and how they take a new keyboard map. These cases run under each.
class X11DeliveryUnderEachWindowManager : public X11DeliveryTest, public ::testing::WithParamInterface<WindowManager> {
protected:
    X11DeliveryUnderEachWindowManager()
        : X11DeliveryTest(GetParam())
    {
    }
};
INSTANTIATE_TEST_SUITE_P(WindowManagers, X11DeliveryUnderEachWindowManager,
    eachWindowManager(), windowManagerCaseName);
} // namespace

TEST_F(X11DeliveryTest, TypesUnicodeNewlinesAndTabsIntoAnotherClient)
{
    startReceiver();
    const auto app = front->frontmost();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->appId, QStringLiteral("qvreceiver")); // no desktop id: the lower-cased WM_CLASS
    EXPECT_EQ(app->wmClass, QStringLiteral("QvReceiver"));

    struct Row {
        const char* name;
        QString text;
        bool shiftReturn;
        QString expected;
    };
    QString manyDistinct = QStringLiteral(" ");
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 200; ++cp)
        manyDistinct += QString::fromUcs4(&cp, 1);
    const QList<Row> rows = {
        { "ascii", QStringLiteral("Hello, world!"), false, QStringLiteral("Hello, world!") },
        { "accents", QStringLiteral(" perché àèìòù ÀÉ ß"), false, QStringLiteral(" perché àèìòù ÀÉ ß") },
        { "emoji, skin tone and a flag", QStringLiteral(" 😀👍🏽🇮🇹"), false,
            QStringLiteral(" 😀👍🏽🇮🇹") },
        { "CJK and combining marks", QStringLiteral(" 日本語 e\u0301"), false, QStringLiteral(" 日本語 e\u0301") },
        { "newline and tab", QStringLiteral("\nriga\tfine"), false, QStringLiteral("\nriga\tfine") },
        { "newline as Shift+Return", QStringLiteral("\nmsg"), true, QStringLiteral("⟨S-Return⟩msg") },
        { "more distinct characters than spare keycodes", QStringLiteral(" ĀāĂăĄąĆćĈĉĊċČčĎďĐđĒēĔĕĖėĘęĚěĜĝĞğĠġĢģ"),
            false, QStringLiteral(" ĀāĂăĄąĆćĈĉĊċČčĎďĐđĒēĔĕĖėĘęĚěĜĝĞğĠġĢģ") },
        { "many batches of characters not on the keyboard", manyDistinct, false, manyDistinct },
    };
    QString expected;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(injector->typeText(row.text, app->appId, row.shiftReturn), std::nullopt);
        expected += row.expected;
        EXPECT_TRUE(waitFor([&] { return received() == expected; }))
            << received().toStdString() << " | " << received().toUtf8().toHex(' ').toStdString();
        if (received() != expected)
            break;
    }
}

// Every client re-reads the whole keyboard map at each change of it (a window manager reloads its keyboard and its key
// grabs, and managed no new window for minutes after a long dictation in another script): the characters of a
// dictation off the keyboard are mapped together before the first key and given back once after the last. A client
// hears of one such write as a few notices (of the core keyboard and of its keys); rewriting the spare keys batch by
// batch, as the typer did, told it 87 times for this text.
TEST_P(X11DeliveryUnderEachWindowManager, ADictationChangesTheKeyboardMapAtItsStartAndEndOnly)
{
    startReceiver();
    XDisplayControl listener(xvfb.displayName());
    ASSERT_TRUE(listener.isOpen());
    listener.countKeyboardMapChanges();
    ASSERT_EQ(listener.keyboardMapChanges(), 0);
    // 1,200 graphemes: 250 distinct CJK characters in a scattered order with emoji and keyboard letters between.
    QString text;
    for (int i = 0; i < 1200; ++i) {
        const char32_t cp = i % 30 == 29 ? char32_t(0x1F600 + i % 20)
            : i % 7 == 6                 ? char32_t(U'a' + i % 26)
                                         : char32_t(0x4E00 + (i * 7919) % 250);
        text += QString::fromUcs4(&cp, 1);
    }
    const SyntheticTyper::Result result = typer->typeText(text, SyntheticTyper::Options {});
    EXPECT_TRUE(result.complete()) << result.error.toStdString();
    EXPECT_TRUE(waitFor([&] { return received() == text; })) << received().size() << " of " << text.size();
    EXPECT_LE(listener.keyboardMapChanges(), 6) << "changes while typing";
    // Once the spare keys are given back, every change of the dictation has been told.
    EXPECT_TRUE(waitFor([&] { return listener.charactersOnTheKeyboard(text) == 26; }))
        << listener.charactersOnTheKeyboard(text);
    EXPECT_LE(listener.keyboardMapChanges(), 10);
}

// The keys are read with the modifiers locked at the time: a Caps Lock the user left on turned the letters typed on
// the keyboard's own keys into capitals and the capitals into small letters. Caps Lock is the user's again after.
TEST_F(X11DeliveryTest, ACapsLockLeftOnChangesNoCharacterAndStaysOn)
{
    startReceiver();
    XDisplayControl user(xvfb.displayName());
    ASSERT_TRUE(user.isOpen());
    user.setCapsLock(true);
    ASSERT_TRUE(user.capsLockOn());
    const QString text = QStringLiteral("Hello World àÈ ĀāĂă 日本語 😀 Ωω");
    const SyntheticTyper::Result result = typer->typeText(text, SyntheticTyper::Options {});
    EXPECT_TRUE(result.complete()) << result.error.toStdString();
    EXPECT_TRUE(waitFor([&] { return received() == text; })) << received().toStdString();
    EXPECT_TRUE(user.capsLockOn());
}

// GTK reads a key with the group and modifiers of its own event, Qt with the keyboard state it follows, xterm with
// Xlib's lookup: each gets the characters of the spare keys' every group and level right.
TEST_F(X11DeliveryTest, AGtkFieldReadsEveryCharacterOfTheSpareKeys)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    ASSERT_TRUE(QFileInfo(python).isExecutable()) << "the system's python3 is needed (scripts/setup installs it)";
    const QString field = testHome() + QStringLiteral("/gtk-field.txt");
    const QString ready = field + QStringLiteral(".ready");
    const auto window = xvfb.spawn(python,
        { sourceDir() + QStringLiteral("/tests/support/GtkTextWindow/qv_gtk_text_window.py"), ready, QString(),
            field });
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(ready); })) << "the GTK window never took the focus";
    ASSERT_TRUE(waitUntilActive(xvfb, *front, window->pid()));
    QString text;
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 500; ++cp)
        text += QString::fromUcs4(&cp, 1) + (cp % 50 == 0 ? QStringLiteral("Aa ") : QString());
    const SyntheticTyper::Result result = typer->typeText(text, SyntheticTyper::Options {});
    EXPECT_TRUE(result.complete()) << result.error.toStdString();
    EXPECT_TRUE(waitFor([&] { return readText(field) == text; })) << readText(field).size() << " of " << text.size();
}

// A busy client gets to the keys well after they were sent, and translates them with the keyboard map
// it holds then: a spare keycode given a new character before the client got to its last use is typed
// wrong. The typer waits for the window's answer to a ping, however long the client lags.
TEST_F(X11DeliveryTest, SpareKeysAreReusedOnlyOnceALaggingClientHasReadThem)
{
    startReceiver({ QStringLiteral("--key-lag-ms"), QStringLiteral("20") });
    const auto app = front->frontmost();
    ASSERT_TRUE(app);
    QString text;
    for (char32_t cp = 0x0100; cp < 0x0100 + 48; ++cp)
        text += QString::fromUcs4(&cp, 1);
    EXPECT_EQ(injector->typeText(text, app->appId, false), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return received() == text; })) << received().toStdString();
}

// A window that takes no pings (as xterm) shows it read its keys by repainting what it is told was exposed:
// a spare key is given its next character only after that, however far behind the window is. A fixed grace
// after the key's last use was far too short for a window this busy, and the text came out wrong.
class SlowWindowTest : public X11DeliveryTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(SlowWindowTest, SpareKeysWaitUntilTheWindowHasReadThem)
{
    startReceiver({ QStringLiteral("--key-lag-ms"), QStringLiteral("25"), QStringLiteral("--pings"),
        QString::fromLatin1(GetParam()) });
    QString text;
    for (char32_t cp = 0x0100; cp < 0x0100 + 48; ++cp)
        text += QString::fromUcs4(&cp, 1);
    const SyntheticTyper::Result result = typer->typeText(text, SyntheticTyper::Options {});
    EXPECT_TRUE(result.complete()) << result.error.toStdString();
    EXPECT_TRUE(waitFor([&] { return received() == text; })) << received().toStdString();
}
INSTANTIATE_TEST_SUITE_P(TakesPings, SlowWindowTest, ::testing::Values("no", "yes"));

// A window that stops reading (a hung client) never shows it read its keys: the typing stops before a spare
// key that it has not read gets another character, and says how much went out. Once the window reads again,
// it finds exactly that much, every character right.
TEST_F(X11DeliveryTest, AWindowThatStopsReadingGetsNoRemappedKeyAndTheResultSaysHowFarItWent)
{
    startReceiver({ QStringLiteral("--pings"), QStringLiteral("no") });
    // More distinct characters than the spare keys hold: some of them must be reused.
    QString text;
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 400; ++cp)
        text += QString::fromUcs4(&cp, 1);
    ASSERT_EQ(::kill(receiver->pid(), SIGSTOP), 0);
    const SyntheticTyper::Result result = typer->typeText(text, SyntheticTyper::Options {});
    ASSERT_EQ(::kill(receiver->pid(), SIGCONT), 0);
    EXPECT_FALSE(result.complete());
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_GT(result.graphemesSent, 0);
    EXPECT_LT(result.graphemesSent, text.size());
    const QString sent = text.left(result.graphemesSent);
    EXPECT_TRUE(waitFor([&] { return received() == sent; })) << received().toStdString() << " | " << sent.toStdString();
}

// Qt windows answer a ping on the root window to its structure listeners (as the window manager hears it), not
// to its substructure ones: the typer listening only there heard no Qt window, waited out its whole ping wait
// at the first reused spare key and then typed on without knowing whether the keys had been read.
TEST_F(X11DeliveryTest, AQtWindowsAnswerToThePingIsHeardBeforeSpareKeysAreReused)
{
    const QString out = testHome() + QStringLiteral("/qt-field-%1.txt").arg(++receivers);
    const QString ready = out + QStringLiteral(".ready");
    ChildProcess::Options qtWindow;
    qtWindow.program = buildDir() + QStringLiteral("/tests/support/AtSpiTextWindow/qv_atspi_text_window");
    qtWindow.arguments = { ready, QString(), out };
    qtWindow.extraEnvironment = { { QStringLiteral("DISPLAY"), xvfb.displayName() },
        { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb") } };
    QString failure;
    const auto window = ChildProcess::spawn(qtWindow, &failure);
    ASSERT_TRUE(window) << failure.toStdString();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(ready); })) << "the Qt window never took the focus";
    ASSERT_TRUE(waitUntilActive(xvfb, *front, window->pid()));
    // More distinct characters than there are spare keys: some are reused, each time after a ping.
    QString text;
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 400; ++cp)
        text += QString::fromUcs4(&cp, 1);
    const LogMark mark;
    const SyntheticTyper::Result result = typer->typeText(text, SyntheticTyper::Options {});
    EXPECT_TRUE(result.complete()) << result.error.toStdString();
    EXPECT_TRUE(waitFor([&] { return readText(out) == text; })) << readText(out).size() << " of " << text.size();
    EXPECT_FALSE(mark.since().contains(QStringLiteral("la finestra attiva non risponde al ping")))
        << mark.since().toStdString();
}

// A typer closed right after typing gives its spare keycodes back: a client still reading the last keys
// would translate them with the map given back, as nothing. It waits for the window's answer first.
TEST_F(X11DeliveryTest, ATyperClosedRightAfterTypingLetsALaggingClientReadEveryKey)
{
    startReceiver({ QStringLiteral("--key-lag-ms"), QStringLiteral("10") });
    QString text;
    for (char32_t cp = 0x0100; cp < 0x0100 + 48; ++cp)
        text += QString::fromUcs4(&cp, 1);
    QString error;
    auto closing = LinuxFacilities::makeX11SyntheticTyper(xvfb.displayName(), &error);
    ASSERT_TRUE(closing) << error.toStdString();
    const SyntheticTyper::Result result = closing->typeText(text, SyntheticTyper::Options {});
    EXPECT_TRUE(result.complete()) << result.error.toStdString();
    closing.reset();
    EXPECT_TRUE(waitFor([&] { return received() == text; })) << received().toStdString();
}

// A window hears of changes to the keyboard map only from when it asks to, and a client starting up asks with
// requests that go out after it read the map: one that started while another client gave the keyboard a new map
// keeps the map it read (an XWayland terminal opened while the compositor gave its map dropped every key typed
// into it, and the typing was reported whole). After a change by another client the typer waits until the window
// shows it handles its events and tells it the map again before the first key, also when the change was undone
// before the typing began and the typer finds its own map as it left it.
TEST_F(X11DeliveryTest, AWindowThatMissedAKeyboardMapChangeReadsEveryKeyRight)
{
    ASSERT_TRUE(haveProgram(QStringLiteral("setxkbmap"))) << "setxkbmap is needed (scripts/setup installs it)";
    const auto setLayout = [&](const char* layout) {
        return runCommand(QStringLiteral("setxkbmap"),
            { QStringLiteral("-display"), xvfb.displayName(), QString::fromLatin1(layout) }, peerDeadline)
            .succeeded();
    };
    // The typer typed before: the core keyboard has the typer's map, and no key of a new typing hands it over.
    startReceiver();
    ASSERT_EQ(injector->typeText(QStringLiteral("prima"), std::nullopt, false), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return received() == QStringLiteral("prima"); })) << received().toStdString();
    const struct {
        const char* name;
        const char* whenTheWindowReadsIt;
        const char* beforeItHears; // given by another client while the window does not hear of changes
    } rows[] = {
        { "another client's map", "us", "fr" },
        { "a change undone before the typing", "fr", "us" },
    };
    // On a French keyboard A and Q swap places: read with the other map, the text comes out as "qs sq".
    const QString text = QStringLiteral("as sa");
    // The windows of the rows before stay: a new one in place of a closed one could get its id, and be taken
    // for active while the window manager still names the closed one.
    std::vector<std::unique_ptr<ChildProcess>> earlier;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        earlier.push_back(std::move(receiver));
        ASSERT_TRUE(setLayout(row.whenTheWindowReadsIt));
        const QString hear = testHome() + QStringLiteral("/hear-%1").arg(receivers + 1);
        startReceiver({ QStringLiteral("--hears-map-changes-once"), hear });
        ASSERT_TRUE(setLayout(row.beforeItHears));
        ASSERT_TRUE(QFile(hear).open(QIODevice::WriteOnly));
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(out + QStringLiteral(".hearing")); }));
        const SyntheticTyper::Result result = typer->typeText(text, SyntheticTyper::Options {});
        EXPECT_TRUE(result.complete()) << result.error.toStdString();
        EXPECT_TRUE(waitFor([&] { return received() == text; })) << received().toStdString();
    }
}

// Another client gives the keyboard a new map while a typing goes on (XWayland's compositor does when the focus moves,
// a layout switcher at any time). The typer sees it before its next burst of keys. Keys the window showed it read
// before the change were read with the map they were sent with: when every key sent was, or none sent may read as
// another character in the new map, the typer writes its spare keys into the new map and types on. Otherwise it stops
// there and counts only what the window showed it read before the change: a key still waiting in a busy window's
// queue is read with the new map (the spare keys of a long text in another script come out as nothing), so the count
// never holds a character the window lacks, and the rest goes to the clipboard instead of the whole text.
TEST_F(X11DeliveryTest, AKeyboardMapReplacedDuringTheTypingLeavesNoCharacterCountedWrong)
{
    ASSERT_TRUE(haveProgram(QStringLiteral("setxkbmap"))) << "setxkbmap is needed (scripts/setup installs it)";
    const auto textOf = [](char32_t first, int distinct) {
        QString text;
        for (int i = 0; i < 300; ++i) {
            const char32_t cp = first + char32_t(i % distinct);
            text += QString::fromUcs4(&cp, 1);
        }
        return text;
    };
    const QString cjk = textOf(0x4E00, 120);
    // Whether the typing goes on depends on whether the window had answered for every key sent when the change came:
    // a window keeping up answers for each within a few milliseconds, a busy one lags behind.
    enum class Outcome { typedOn, eitherAsRead, stoppedAtRead };
    const struct {
        const char* name;
        QString text;
        const char* layout; // the new map
        QStringList receiver;
        bool readFirst; // the typing paused by a key the user holds, the map comes once the window read every key
        Outcome outcome;
        bool xterm = false; // a real xterm, which takes no pings, instead of the receiver
        bool stoppedMeanwhile = false; // the window's client stopped from before the new map until it came
    } rows[] = {
        // A British keyboard has the letters where an American one has them.
        { "keys of the keyboard that read the same in the new map", textOf(U'a', 26), "gb", {}, false,
            Outcome::typedOn },
        // A German one has Z and Y swapped; the window read both before the new map came.
        { "a key of the keyboard read before it reads otherwise in the new map",
            QStringLiteral("zy") + textOf(U'a', 26), "de", {}, false, Outcome::eitherAsRead },
        { "spare keys in a window keeping up", cjk, "gb", {}, false, Outcome::eitherAsRead },
        { "spare keys the window read before the new map came", cjk, "gb", {}, true, Outcome::typedOn },
        { "spare keys still waiting in a busy window", cjk, "gb",
            { QStringLiteral("--key-lag-ms"), QStringLiteral("40") }, false, Outcome::stoppedAtRead },
        // It shows what it read by repainting a spot it is told was exposed.
        { "spare keys in an xterm", cjk, "gb", {}, false, Outcome::eitherAsRead, true },
        { "a key of the keyboard read before it reads otherwise in the new map, in an xterm",
            QStringLiteral("zy") + textOf(U'a', 26), "de", {}, false, Outcome::eitherAsRead, true },
        { "spare keys still waiting in a stopped xterm", cjk, "gb", {}, false, Outcome::stoppedAtRead, true, true },
    };
    XDisplayControl display(xvfb.displayName());
    ASSERT_TRUE(display.isOpen());
    std::vector<std::unique_ptr<ChildProcess>> earlier;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        earlier.push_back(std::move(receiver));
        if (row.xterm) {
            ASSERT_TRUE(haveProgram(QStringLiteral("xterm"))) << "xterm is needed (scripts/setup installs it)";
            startTerminal();
        } else {
            startReceiver(row.receiver);
        }
        const quint64 window = front->frontmost()->windowId;
        const LogMark mark;
        std::optional<SyntheticTyper::Result> result;
        std::thread typing([&] { result = typer->typeText(row.text, { .pause = std::chrono::milliseconds(15) }); });
        const bool started = waitFor([&] { return received().size() >= 20; });
        const bool held
            = started && row.readFirst && xvfb.xdotool({ QStringLiteral("keydown"), QStringLiteral("Shift_L") });
        // The window answers only once it handled every event before: every key the typing sent before it paused.
        const bool read = !held || display.answersPing(window, 10000);
        const bool stopped = started && row.stoppedMeanwhile && ::kill(pid_t(receiver->pid()), SIGSTOP) == 0;
        const bool replaced = started
            && runCommand(QStringLiteral("setxkbmap"),
                { QStringLiteral("-display"), xvfb.displayName(), QString::fromLatin1(row.layout) }, peerDeadline)
                   .succeeded();
        if (held) {
            EXPECT_TRUE(xvfb.xdotool({ QStringLiteral("keyup"), QStringLiteral("Shift_L") }));
        }
        if (stopped) {
            EXPECT_EQ(::kill(pid_t(receiver->pid()), SIGCONT), 0);
        }
        typing.join();
        ASSERT_TRUE(read);
        ASSERT_TRUE(started) << received().toStdString();
        ASSERT_EQ(stopped, row.stoppedMeanwhile);
        ASSERT_TRUE(replaced);
        ASSERT_TRUE(result);
        // The new map came while the typing went on, not after it.
        EXPECT_TRUE(mark.since().contains(QStringLiteral("sostituita durante"))) << mark.since().toStdString();
        const QString counted = row.text.left(result->graphemesSent);
        if (row.outcome == Outcome::typedOn) {
            EXPECT_TRUE(result->complete()) << result->error.toStdString();
        }
        if (row.outcome == Outcome::stoppedAtRead) {
            EXPECT_FALSE(result->complete());
        }
        if (!result->complete()) {
            EXPECT_EQ(result->error, QStringLiteral("la mappa della tastiera è cambiata durante la scrittura"));
            // What the window showed it read before the change counts: not nothing, not what it may read otherwise.
            EXPECT_GT(result->graphemesSent, 0);
            EXPECT_LT(result->graphemesSent, row.text.size());
        }
        if (result->complete()) {
            EXPECT_TRUE(waitFor([&] { return received() == row.text; })) << received().toStdString();
        } else {
            // Keys the window had not shown it read when the map came may have been read either way, and do not
            // count: what it shows begins with all that counted.
            EXPECT_TRUE(received().startsWith(counted))
                << received().size() << " received, " << result->graphemesSent << " counted";
        }
    }
}

// Keys sent while no application's window has the keyboard focus reach nobody: the typing sends none of them and
// says so (the text then goes to the clipboard), whatever left the focus there. Under a window manager a window
// without its mark is one of its own (its focus holder while no window is active, a frame); a window of this process
// takes keys only when the user dictated into it. A client holding the focus, or under the pointer while the focus
// follows the pointer, gets them, with or without a window manager.
TEST_P(X11DeliveryUnderEachWindowManager, KeysThatWouldReachNoApplicationAreNeitherSentNorCountedAsTyped)
{
    constexpr quint32 kMacReturn = 36;
    startReceiver();
    const quint64 window = front->frontmost()->windowId;
    XDisplayControl display(xvfb.displayName());
    ASSERT_TRUE(display.isOpen());
    const qint64 manager = xvfb.windowManagerPid();
    ASSERT_GT(manager, 0);
    // The window manager is paused where it would hand the focus back at once.
    const auto paused = [&](const std::function<void()>& leaveFocus) {
        ::kill(pid_t(manager), SIGSTOP);
        leaveFocus();
    };
    const auto resumed = [&] {
        display.focus(window);
        ::kill(pid_t(manager), SIGCONT);
    };
    struct Row {
        const char* name;
        std::function<void()> leaveFocus;
        std::function<void()> giveBack;
        bool reaches;
    };
    const std::vector<Row> rows = {
        { "the focus following the pointer, over the receiver",
            [&] {
                ASSERT_TRUE(waitFor([&] {
                    const QRect area = display.onScreen(window);
                    xvfb.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"),
                        QString::number(area.center().x()), QString::number(area.center().y()) });
                    return display.pointer().first != 0;
                })) << "the pointer never came over the window";
                paused([&] { display.focusPointerRoot(); });
            },
            resumed, true },
        { "no focus", [&] { paused([&] { display.focusNone(); }); }, resumed, false },
        { "the focus following the pointer, over no window",
            [&] {
                ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QStringLiteral("1000"), QStringLiteral("740") }));
                paused([&] { display.focusPointerRoot(); });
            },
            resumed, false },
        // Keys sent over a frame go to the window manager's window there, not to the client it holds.
        { "the focus following the pointer, over the receiver's title bar",
            [&] {
                ASSERT_TRUE(waitFor([&] {
                    const QRect area = display.onScreen(window);
                    xvfb.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"),
                        QString::number(area.center().x()), QString::number(area.top() - 4) });
                    return display.pointer().first != 0;
                })) << "the pointer never came over the frame";
                paused([&] { display.focusPointerRoot(); });
            },
            resumed, false },
        // Where the window manager keeps the focus then: a window of its own, or the root with the pointer over
        // nothing (the receiver's frame has gone from under it).
        { "the only window minimised",
            [&] {
                ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("windowminimize"), QString::number(window) }));
                ASSERT_TRUE(waitFor([&] { return display.focus() == xvfb.idleFocus(); })) << display.focus();
            },
            [&] {
                ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("windowactivate"), QString::number(window) }));
                ASSERT_TRUE(waitUntilActive(xvfb, *front, receiver->pid()));
                ASSERT_TRUE(waitFor([&] { return display.focus() == window; }));
            },
            false },
        { "no window manager at all",
            [&] {
                ::kill(pid_t(manager), SIGTERM);
                ASSERT_TRUE(waitFor([&] { return !display.windowManagerRunning(); }));
                display.focus(window);
            },
            [] {}, true },
    };
    QString expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.leaveFocus());
        const SyntheticTyper::Result result = typer->typeText(QStringLiteral("perso"), SyntheticTyper::Options {});
        const auto block = injector->typeUnicode(QStringLiteral("anche"), std::chrono::microseconds(1000), false);
        // A single key stroke (the paste's Shift+Insert, a terminal's Return) is refused the same way.
        const bool stroke = typer->postKeyStroke(kMacReturn, 0);
        ASSERT_NO_FATAL_FAILURE(row.giveBack());
        if (row.reaches) {
            EXPECT_TRUE(result.complete()) << result.error.toStdString();
            EXPECT_EQ(block, std::nullopt);
            EXPECT_TRUE(stroke);
            expected += QStringLiteral("persoanche\n");
        } else {
            EXPECT_FALSE(stroke) << "a key stroke to nobody counted as posted";
            EXPECT_EQ(result.stop, SyntheticTyper::Stop::noReceiver) << result.error.toStdString();
            EXPECT_EQ(result.graphemesSent, 0);
            ASSERT_TRUE(block);
            EXPECT_EQ(block->kind, Injector::Block::Kind::cannotType);
            EXPECT_EQ(block->charactersSent, 0);
        }
        // What the receiver gets next arrives alone after what it got before: nothing went out meanwhile.
        EXPECT_EQ(injector->typeUnicode(QStringLiteral("|"), std::chrono::microseconds(1000), false), std::nullopt);
        expected += QStringLiteral("|");
        EXPECT_TRUE(waitFor([&] { return received() == expected; })) << received().toStdString();
        if (received() != expected)
            break;
    }
}

// A window of this very process takes the keys only when the user dictated into it: text meant for another
// application must not land in the program's own window that came to the front.
TEST_F(X11DeliveryTest, TheProgramsOwnWindowTakesKeysOnlyWhenTheUserChoseIt)
{
    XDisplayControl display(xvfb.displayName());
    ASSERT_TRUE(display.isOpen());
    const quint64 own = display.ownWindow();
    int attempts = 0;
    ASSERT_TRUE(waitFor([&] {
        const auto app = front->frontmost();
        if (app && app->windowId == own && display.focus() == own)
            return true;
        // A window that asked before the window manager managed it is not always made active: asked as a click.
        if (++attempts % 25 == 0)
            xvfb.xdotool({ QStringLiteral("windowactivate"), QString::number(own) });
        return false;
    })) << "the window of this process never took the focus";
    const SyntheticTyper::Result refused = typer->typeText(QStringLiteral("no"), SyntheticTyper::Options {});
    EXPECT_EQ(refused.stop, SyntheticTyper::Stop::noReceiver);
    const auto block = injector->typeText(QStringLiteral("no"), std::nullopt, false);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->kind, Injector::Block::Kind::cannotType);
    const auto typed = injector->typeText(QStringLiteral("ok"), front->frontmost()->appId, false);
    EXPECT_FALSE(typed) << typed->description().toStdString();
}

// The user clicks another window while a long text is being typed: the typing stops before the first key that would
// reach it, says how far it went, and the first window has exactly that much.
TEST_P(X11DeliveryUnderEachWindowManager, AFocusMovingElsewhereStopsTheTypingBeforeTheNextKey)
{
    startReceiver();
    const QString other = out;
    const auto otherReceiver = std::move(receiver);
    const quint64 otherWindow = front->frontmost()->windowId;
    startReceiver();
    QString text;
    for (int i = 0; i < 150; ++i)
        text += QStringLiteral("parola %1 ").arg(i);
    SyntheticTyper::Result result;
    std::thread typing([&] { result = typer->typeText(text, SyntheticTyper::Options {}); });
    EXPECT_TRUE(waitFor([&] { return received().size() > 40; }));
    EXPECT_TRUE(xvfb.xdotool({ QStringLiteral("windowactivate"), QString::number(otherWindow) }));
    typing.join();
    EXPECT_EQ(result.stop, SyntheticTyper::Stop::focusMoved) << result.error.toStdString();
    EXPECT_GT(result.graphemesSent, 40);
    EXPECT_LT(result.graphemesSent, text.size());
    EXPECT_TRUE(waitFor([&] { return received() == text.left(result.graphemesSent); }))
        << received().size() << " received, " << result.graphemesSent << " reported";
    // The other window gets what is typed after the move, and nothing before it.
    EXPECT_TRUE(typer->typeText(QStringLiteral("|"), SyntheticTyper::Options {}).complete());
    EXPECT_TRUE(waitFor([&] { return readText(other) == QStringLiteral("|"); })) << readText(other).toStdString();
}

// A window that takes no pings shows it read its keys by repainting a spot it is told was exposed. With part of it
// covered by another window (another client's, or a notice of the program's own centred on it), a spot under the
// cover is never seen repainted: the spot is one no window covers, also when only a strip of the window shows.
TEST_P(X11DeliveryUnderEachWindowManager, APartlyCoveredWindowStillShowsItReadItsKeys)
{
    // More distinct characters than there are spare keys: some are reused, each time once the window showed it
    // read the ones before.
    QString text;
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 1000; ++cp)
        text += QString::fromUcs4(&cp, 1);
    const struct {
        const char* name;
        bool ours;
        double left, right; // the cover's edges, as parts of the window's width (it covers the whole height)
    } rows[] = {
        { "the middle half, under another client's window", false, 0.25, 0.75 },
        { "all but a strip, under another client's window", false, 0.0, 0.7 },
        { "all but a strip, under a notice of this program", true, 0.0, 0.7 },
        { "all but a strip at the other side, under a notice of this program", true, 0.3, 1.0 },
    };
    std::vector<std::unique_ptr<ChildProcess>> earlier;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        earlier.push_back(std::move(receiver));
        startReceiver({ QStringLiteral("--pings"), QStringLiteral("no") });
        XDisplayControl other(xvfb.displayName());
        ASSERT_TRUE(other.isOpen());
        const QRect area = other.onScreen(front->frontmost()->windowId);
        ASSERT_FALSE(area.isEmpty());
        const int left = area.x() + int(area.width() * row.left), right = area.x() + int(area.width() * row.right);
        other.cover(QRect(left, area.y(), right - left, area.height()), row.ours);
        const LogMark mark;
        const SyntheticTyper::Result result = typer->typeText(text, SyntheticTyper::Options {});
        EXPECT_TRUE(result.complete()) << result.error.toStdString();
        EXPECT_TRUE(waitFor([&] { return received() == text; })) << received().size() << " of " << text.size();
        EXPECT_FALSE(mark.since().contains(QStringLiteral("non mostra di aver letto"))) << mark.since().toStdString();
        if (HasFailure())
            break;
    }
}

TEST_F(X11DeliveryTest, KeysTheUserPressesMidTypingPauseItInsteadOfChangingIt)
{
    startReceiver();
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("parola àè %1 ").arg(i);
    struct Row {
        const char* name;
        const char* key;
    };
    const Row rows[] = { { "Shift would turn letters upper case", "Shift_L" },
        { "Alt would turn letters into shortcuts", "Alt_L" } };
    QString expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SyntheticTyper::Result result;
        std::thread typing([&] {
            result = typer->typeText(text, SyntheticTyper::Options { false, std::chrono::microseconds(2000) });
        });
        // The user presses the key once the typing is under way, and lets it go a little later.
        EXPECT_TRUE(waitFor([&] { return received().size() > expected.size() + 10; }));
        EXPECT_TRUE(xvfb.xdotool({ QStringLiteral("keydown"), QString::fromLatin1(row.key) }));
        QThread::msleep(200);
        EXPECT_TRUE(xvfb.xdotool({ QStringLiteral("keyup"), QString::fromLatin1(row.key) }));
        typing.join();
        EXPECT_TRUE(result.complete()) << result.error.toStdString();
        expected += text;
        EXPECT_TRUE(waitFor([&] { return received() == expected; })) << received().toStdString();
        if (received() != expected)
            break;
    }
}

TEST_F(X11DeliveryTest, AKeyHeldOnStopsTheTypingAndIsReported)
{
    startReceiver();
    // A modifier still down (the shortcut going up, or the next dictation's already pressed): the typing
    // waits for it without letting it go on the user's behalf, and the text arrives plain once it is up.
    QString before;
    for (const char* held : { "Alt_L", "alt+F12" }) {
        SCOPED_TRACE(held);
        const LogMark mark;
        ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keydown"), QString::fromLatin1(held) }));
        SyntheticTyper::Result waited;
        std::thread typing([&] { waited = typer->typeText(QStringLiteral("ciao"), SyntheticTyper::Options {}); });
        const bool paused
            = waitFor([&] { return !mark.linesWith(QStringLiteral("scrittura sintetica in pausa")).isEmpty(); });
        const QString whileHeld = received();
        ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keyup"), QString::fromLatin1(held) }));
        typing.join();
        EXPECT_TRUE(paused);
        EXPECT_EQ(whileHeld, before) << "typed while a key was down";
        EXPECT_TRUE(waited.complete()) << waited.error.toStdString();
        // The receiver gets to the keys a little after the server: the next round starts from all of them.
        before += QStringLiteral("ciao");
        EXPECT_TRUE(waitFor([&] { return received() == before; })) << received().toStdString();
    }

    // An ordinary key held on: nothing is typed with it down, and the result says so.
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keydown"), QStringLiteral("F12") }));
    SyntheticTyper::Options options;
    options.keysHeldTimeout = std::chrono::milliseconds(300);
    auto result = typer->typeText(QStringLiteral(" mai"), options);
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keyup"), QStringLiteral("F12") }));
    EXPECT_FALSE(result.complete());
    EXPECT_EQ(result.graphemesSent, 0);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(injector->typeText(QStringLiteral(" poi"), std::nullopt, false), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return received() == QStringLiteral("ciaociao poi"); })) << received().toStdString();
}

TEST_F(X11DeliveryTest, RefusesWhenTheFrontmostApplicationChanged)
{
    startReceiver();
    const auto block
        = injector->typeText(QStringLiteral("non deve arrivare"), QStringLiteral("org.gnome.gedit"), false);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->kind, Injector::Block::Kind::appChanged);
    EXPECT_EQ(block->frontmost, QStringLiteral("qvreceiver"));
    // Something typed afterwards arrives alone: the refused text never went out.
    EXPECT_EQ(injector->typeText(QStringLiteral("ok"), QStringLiteral("qvreceiver"), false), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return received() == QStringLiteral("ok"); })) << received().toStdString();
}

TEST_F(X11DeliveryTest, DesktopIdWinsOverWmClass)
{
    startReceiver({ QStringLiteral("--app-id"), QStringLiteral("org.example.Receiver") });
    EXPECT_EQ(front->frontmost()->appId, QStringLiteral("org.example.Receiver"));
}

TEST_F(X11DeliveryTest, PastesAndRestoresAnotherOwnersClipboard)
{
    startReceiver({ QStringLiteral("--own-clipboard"), QStringLiteral("di prima") });
    EXPECT_EQ(clipboard->text(), QStringLiteral("di prima"));
    ManualClock clock;
    ASSERT_TRUE(injector->pasteText(QStringLiteral("incollato ✓"), QStringLiteral("qvreceiver"), clock));
    EXPECT_TRUE(waitFor([&] { return received() == QStringLiteral("incollato ✓"); })) << received().toStdString();
    clock.advance(std::chrono::milliseconds(2500));
    EXPECT_EQ(clipboard->text(), QStringLiteral("di prima"));

    // The user copies something between the paste and the restore: it survives.
    ASSERT_TRUE(injector->pasteText(QStringLiteral(" bis"), QStringLiteral("qvreceiver"), clock));
    EXPECT_TRUE(waitFor([&] { return received() == QStringLiteral("incollato ✓ bis"); }));
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("key"), QStringLiteral("F5") }));
    EXPECT_TRUE(waitFor([&] { return clipboard->text() == QStringLiteral("copiato dall'utente"); }));
    clock.advance(std::chrono::milliseconds(2500));
    EXPECT_EQ(clipboard->text(), QStringLiteral("copiato dall'utente"));
}

TEST_F(X11DeliveryTest, TerminalsPasteWithControlShiftV)
{
    startReceiver({ QStringLiteral("--class"), QStringLiteral("XTerm") });
    ASSERT_EQ(front->frontmost()->appId, QStringLiteral("xterm"));
    ManualClock clock;
    ASSERT_TRUE(injector->pasteText(QStringLiteral("ls -la"), QStringLiteral("xterm"), clock));
    EXPECT_TRUE(waitFor([&] { return received() == QStringLiteral("ls -la"); })) << received().toStdString();
}

// Reading the window list (the terminal router does, the key tap's owner too) must not leave the process
// blind to X errors: a shortcut another client holds is still a conflict afterwards.
TEST_F(X11DeliveryTest, ConflictsAreStillSeenAfterTheWindowListWasRead)
{
    startReceiver();
    qputenv("DISPLAY", xvfb.displayName().toUtf8());
    const auto apps = makeX11DesktopApplications();
    ASSERT_TRUE(apps->frontmost());
    EXPECT_FALSE(apps->applicationForPID(-1)); // a lookup that finds nothing
    QString error;
    auto keys = LinuxFacilities::makeX11GlobalHotKeys(xvfb.displayName(), &error);
    auto other = LinuxFacilities::makeX11GlobalHotKeys(xvfb.displayName(), &error);
    ASSERT_TRUE(keys && other) << error.toStdString();
    ASSERT_EQ(keys->registerHotKey(1, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::registered);
    EXPECT_EQ(other->registerHotKey(7, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::conflict);
    keys->unregisterHotKey(1);
}

TEST_F(X11DeliveryTest, HotKeyConflictAndPresses)
{
    QString error;
    auto keys = LinuxFacilities::makeX11GlobalHotKeys(xvfb.displayName(), &error);
    auto other = LinuxFacilities::makeX11GlobalHotKeys(xvfb.displayName(), &error);
    ASSERT_TRUE(keys && other) << error.toStdString();
    QStringList events;
    QObject::connect(
        keys.get(), &GlobalHotKeys::pressed, [&](quint32 id) { events << QStringLiteral("down %1").arg(id); });
    QObject::connect(
        keys.get(), &GlobalHotKeys::released, [&](quint32 id) { events << QStringLiteral("up %1").arg(id); });
    ASSERT_EQ(keys->registerHotKey(1, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::registered);
    // Another client asking for the same shortcut is refused: the conflict.
    EXPECT_EQ(other->registerHotKey(7, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::conflict);
    EXPECT_EQ(other->registerHotKey(7, 40, KeyTable::carbonControl | KeyTable::carbonOption),
        GlobalHotKeys::RegisterResult::registered);

    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("key"), QStringLiteral("alt+space") }));
    EXPECT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList { QStringLiteral("down 1"), QStringLiteral("up 1") }));
    // With Num Lock on the shortcut still works.
    events.clear();
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("key"), QStringLiteral("Num_Lock"), QStringLiteral("alt+space"),
        QStringLiteral("Num_Lock") }));
    EXPECT_TRUE(waitFor([&] { return events.size() == 2; })) << events.join(QLatin1Char(',')).toStdString();

    keys->unregisterHotKey(1);
    EXPECT_EQ(other->registerHotKey(7, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::registered);
}

TEST_F(X11DeliveryTest, TwoIdsOfOneProgramNeverShareAShortcut)
{
    QString error;
    auto keys = LinuxFacilities::makeX11GlobalHotKeys(xvfb.displayName(), &error);
    ASSERT_TRUE(keys) << error.toStdString();
    QStringList events;
    QObject::connect(
        keys.get(), &GlobalHotKeys::pressed, [&](quint32 id) { events << QStringLiteral("down %1").arg(id); });
    ASSERT_EQ(keys->registerHotKey(1, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::registered);
    EXPECT_EQ(keys->registerHotKey(42, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::conflict);
    // The refused id going away leaves the other's shortcut in place.
    keys->unregisterHotKey(42);
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("key"), QStringLiteral("alt+space") }));
    EXPECT_TRUE(waitFor([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList { QStringLiteral("down 1") });
    // Re-registering an id with its own shortcut is no conflict.
    EXPECT_EQ(keys->registerHotKey(1, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::registered);
}

TEST_F(X11DeliveryTest, MonitorsBareAltKeysAndClicksAndKnowsItsOwnTyping)
{
    QString error;
    auto monitor = LinuxFacilities::makeX11InputMonitor(xvfb.displayName(), &error);
    ASSERT_TRUE(monitor) << error.toStdString();
    ASSERT_TRUE(monitor->start());
    QStringList events;
    QObject::connect(monitor.get(), &InputMonitor::modifiersChanged, [&](quint64 flags, bool synthetic) {
        events << QStringLiteral("mods %1%2")
                      .arg(flags == KeyTable::flagOption ? QStringLiteral("option") : QString::number(flags))
                      .arg(synthetic ? QStringLiteral(" own") : QString());
    });
    QObject::connect(monitor.get(), &InputMonitor::keyDown, [&](int code, quint64, bool, bool synthetic) {
        events << QStringLiteral("key %1%2").arg(code).arg(synthetic ? QStringLiteral(" own") : QString());
    });
    QObject::connect(
        monitor.get(), &InputMonitor::mouseDown, [&](int button) { events << QStringLiteral("click %1").arg(button); });

    // A bare Alt press from another client (xdotool) is the user's; no grab is taken for it, so
    // Alt shortcuts of other clients keep working.
    ASSERT_TRUE(xvfb.xdotool(
        { QStringLiteral("keydown"), QStringLiteral("Alt_L"), QStringLiteral("keyup"), QStringLiteral("Alt_L") }));
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("key"), QStringLiteral("d") }));
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("click"), QStringLiteral("1") }));
    EXPECT_TRUE(waitFor([&] { return events.size() >= 4; }));
    EXPECT_EQ(events,
        (QStringList { QStringLiteral("mods option"), QStringLiteral("mods 0"), QStringLiteral("key 2"),
            QStringLiteral("click 1") }));

    events.clear();
    startReceiver();
    EXPECT_EQ(injector->typeText(QStringLiteral("a"), std::nullopt, false), std::nullopt);
    EXPECT_TRUE(waitFor([&] {
        return events.contains(QStringLiteral("key -1 own")) || events.contains(QStringLiteral("key 0 own"));
    })) << events.join(QLatin1Char(',')).toStdString();
    monitor->stop();
}

TEST_F(X11DeliveryTest, ADisplayThatGoesAwayIsReportedAndNotFatal)
{
    startReceiver();
    EXPECT_EQ(injector->typeText(QStringLiteral("prima"), std::nullopt, false), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return received() == QStringLiteral("prima"); }));
    receiver.reset();
    xvfb.stop();
    const auto block = injector->typeText(QStringLiteral("dopo"), std::nullopt, false);
    ASSERT_TRUE(block); // never reported as typed
    EXPECT_EQ(block->kind, Injector::Block::Kind::cannotType);
    EXPECT_FALSE(typer->isAvailable());
    EXPECT_EQ(front->frontmost(), std::nullopt);
    EXPECT_EQ(clipboard->setText(QStringLiteral("x")), std::nullopt);
}
