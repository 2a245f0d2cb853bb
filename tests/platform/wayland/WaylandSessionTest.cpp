// The facilities of a Wayland session against a real compositor: sway on its headless backend with XWayland,
// a native terminal (foot) and an X one (xterm), each writing what it receives to a file.
#include "platform/FrontmostApplication.h"
#include "platform/KeyboardFocus.h"
#include "platform/SyntheticTyper.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/SwaySession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

// Every script the program types, and graphemes of several code points (a combining accent, a flag, a
// family joined by zero-width joiners, a skin tone).
const QString kSentence = QStringLiteral(
    "Perché Ζεύς пишет 你好世界 e\u0301 🇮🇹 👨\u200d👩\u200d👧 👍🏽 done.");

struct Terminal {
    const char* name;
    QString program;
    QStringList arguments; // before the command the terminal runs
    QString focusedAs; // how sway's tree names its window
    QString route; // what the typer logs when it types into it
};

std::unique_ptr<ChildProcess> startTerminal(const SwaySession& sway, const Terminal& terminal, const QString& out)
{
    return sway.startTerminal(terminal.program, terminal.arguments, terminal.focusedAs, out);
}

const Terminal kNative { "native", QStringLiteral("foot"), {}, QStringLiteral("foot"),
    QStringLiteral("finestra Wayland, tramite la tastiera virtuale") };
const Terminal kXWayland { "XWayland", QStringLiteral("xterm"), { QStringLiteral("-u8"), QStringLiteral("-e") },
    QStringLiteral("x11:XTerm"), QStringLiteral("finestra X, tramite XWayland") };

class WaylandSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : { "sway", "swaymsg", "foot", "xterm", "Xwayland", "setpriv" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
        ASSERT_TRUE(sway.isRunning()) << sway.error().toStdString();
        QString error;
        const QString ipc = sway.environment().value(QStringLiteral("SWAYSOCK"));
        const auto focus = LinuxFacilities::makeSwayKeyboardFocus(ipc, QCoreApplication::applicationPid(), &error);
        ASSERT_TRUE(focus) << error.toStdString();
        typer = LinuxFacilities::makeWaylandSessionTyper(sway.waylandSocket(), sway.xDisplay(), ipc, focus, &error);
        ASSERT_TRUE(typer) << error.toStdString();
    }
    QString outFile(const char* name) const { return sway.runtimeDir() + QStringLiteral("/typed-%1").arg(QLatin1String(name)); }

    SwaySession sway;
    std::shared_ptr<SyntheticTyper> typer;
};

// The same text, whole, into the focused native window and into the focused X window; Return and Tab as keys.
TEST_F(WaylandSessionTest, everyScriptArrivesWholeInNativeAndXWaylandWindows)
{
    const struct {
        QString text;
        QString expected; // raw terminals read Return as a carriage return
    } texts[] = {
        { kSentence, kSentence },
        { QStringLiteral("riga\tdue\nfine"), QStringLiteral("riga\tdue\rfine") },
    };
    // The X window stays open behind the native one: an X window manager may go on naming it active. The X
    // window again after the native one: the compositor has given XWayland the virtual keyboard's map meanwhile.
    std::vector<std::unique_ptr<ChildProcess>> windows;
    const Terminal kXWaylandAgain { "XWayland-again", kXWayland.program, kXWayland.arguments, kXWayland.focusedAs,
        kXWayland.route };
    for (const Terminal& terminal : { kXWayland, kNative, kXWaylandAgain }) {
        SCOPED_TRACE(terminal.name);
        const QString out = outFile(terminal.name);
        windows.push_back(startTerminal(sway, terminal, out));
        const auto& window = windows.back();
        ASSERT_TRUE(window) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
        QString all;
        const LogMark mark;
        for (const auto& row : texts) {
            const SyntheticTyper::Result result = typer->typeText(row.text, {});
            EXPECT_TRUE(result.complete()) << result.error.toStdString();
            all += row.expected;
            EXPECT_TRUE(waitFor([&] { return readText(out) == all; }))
                << "typed " << row.text.toStdString() << "\nreceived " << readText(out).toStdString();
        }
        // X clients get the X11 typer's keys, native windows the virtual keyboard's.
        EXPECT_TRUE(mark.since().contains(terminal.route)) << mark.since().toStdString();
    }
}

// More different characters than one keyboard map holds: the typer sends a new map between batches and
// no character is read with the wrong map.
TEST_F(WaylandSessionTest, moreCharactersThanOneMapHoldsArriveInOrder)
{
    QString text;
    for (char32_t cp = 0x4e00; cp < 0x4e00 + 600; ++cp)
        text += QString::fromUcs4(&cp, 1);
    text += QStringLiteral("一二三"); // back to characters of the first batch
    const QString out = outFile("many");
    const auto window = startTerminal(sway, kNative, out);
    ASSERT_TRUE(window) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
    const LogMark mark;
    const SyntheticTyper::Result result = typer->typeText(text, {});
    EXPECT_TRUE(result.complete()) << result.error.toStdString();
    EXPECT_EQ(result.graphemesSent, text.size());
    EXPECT_TRUE(waitFor([&] { return readText(out) == text; }))
        << "received " << readText(out).toStdString() << "\n" << mark.since().toStdString();
}

// Keys meant for another application never reach a window of the program: held from the start, nothing is sent;
// taken during the typing, like any other window taken then, the typing stops there and says how much went to the
// first window; chosen by the user, it takes them. The program's window is a terminal here, the one the focus
// reading counts as the program's (its process).
TEST_F(WaylandSessionTest, keysGoOnlyToTheApplicationWindowThatHadTheFocusAtTheFirstKey)
{
    const QString ownOut = outFile("ours");
    const auto ours = startTerminal(sway, kNative, ownOut);
    ASSERT_TRUE(ours) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
    const QString ipc = sway.environment().value(QStringLiteral("SWAYSOCK"));
    QString error;
    const auto focus = LinuxFacilities::makeSwayKeyboardFocus(ipc, ours->pid(), &error);
    ASSERT_TRUE(focus) << error.toStdString();
    const auto program = LinuxFacilities::makeWaylandSessionTyper(sway.waylandSocket(), sway.xDisplay(), ipc, focus, &error);
    ASSERT_TRUE(program) << error.toStdString();
    const auto focusOn = [&](const ChildProcess& window) {
        return sway.swaymsg({ QStringLiteral("[pid=%1] focus").arg(window.pid()) }).has_value();
    };

    const QString meant = QStringLiteral("per un'altra finestra");
    const SyntheticTyper::Result refused = program->typeText(meant, {});
    EXPECT_EQ(refused.stop, SyntheticTyper::Stop::noReceiver) << refused.error.toStdString();
    EXPECT_EQ(refused.graphemesSent, 0);
    EXPECT_FALSE(refused.complete());
    // Chosen, the same window takes the text: whole, with nothing of the refused one before it.
    const QString chosen = QStringLiteral("scelta");
    const SyntheticTyper::Result taken = program->typeText(chosen, { .ownWindowsChosen = true });
    EXPECT_TRUE(taken.complete()) << taken.error.toStdString();
    EXPECT_TRUE(waitFor([&] { return readText(ownOut) == chosen; })) << "received " << readText(ownOut).toStdString();

    QString text;
    for (int i = 0; text.size() < 3000; ++i)
        text += QStringLiteral("parola%1 ").arg(i);
    const QString otherOut = outFile("other");
    const auto other = startTerminal(sway, kNative, otherOut);
    ASSERT_TRUE(other) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
    const struct {
        const char* name;
        const ChildProcess* takesTheFocus;
        QString out;
    } moves[] = {
        { "to the program's window", ours.get(), ownOut },
        { "to another application's window", other.get(), otherOut },
    };
    // Each move several times, at whatever moment of a grapheme it falls: a move the compositor makes between a
    // reading of the focus and the keys behind it must not count those keys as typed into the first window.
    for (int n = 0; n < 3 * int(std::size(moves)); ++n) {
        const auto& move = moves[n % std::size(moves)];
        SCOPED_TRACE(move.name);
        SCOPED_TRACE(n);
        const QString out = outFile("first") + QString::number(n);
        const auto first = startTerminal(sway, kNative, out);
        ASSERT_TRUE(first) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
        const QString before = readText(move.out);
        std::optional<SyntheticTyper::Result> result;
        std::thread typing([&] { result = program->typeText(text, { .pause = std::chrono::milliseconds(1) }); });
        const bool started = waitFor([&] { return readText(out).size() >= 20; });
        const bool moved = focusOn(*move.takesTheFocus);
        typing.join();
        ASSERT_TRUE(result);
        ASSERT_TRUE(started) << "nothing arrived; " << result->graphemesSent << " sent, " << result->error.toStdString();
        ASSERT_TRUE(moved);
        EXPECT_EQ(result->stop, SyntheticTyper::Stop::focusMoved) << result->error.toStdString();
        EXPECT_GE(result->graphemesSent, 20);
        EXPECT_LT(result->graphemesSent, text.size());
        EXPECT_TRUE(waitFor([&] { return readText(out) == text.left(result->graphemesSent); }))
            << "received " << readText(out).size() << " of the " << result->graphemesSent << " sent";
        // The window that took the focus got nothing counted as typed: at most the grapheme whose keys went out in
        // the instant of the move (the compositor gives the focus away with no regard for a keyboard mid-text), which
        // the outcome leaves out. A text typed into it now arrives right after that.
        const QString after = QStringLiteral("dopo");
        const SyntheticTyper::Result next = program->typeText(after, { .ownWindowsChosen = true });
        EXPECT_TRUE(next.complete()) << next.error.toStdString();
        const QString atTheMove = text.mid(result->graphemesSent, 1);
        EXPECT_TRUE(waitFor([&] {
            const QString got = readText(move.out);
            return got == before + after || got == before + atTheMove + after;
        })) << "received " << readText(move.out).toStdString();
    }

    // No window at all (an empty workspace): nothing is sent.
    ASSERT_TRUE(sway.swaymsg({ QStringLiteral("workspace vuoto") }));
    ASSERT_TRUE(waitFor([&] { return sway.focusedWindow().isEmpty(); })) << sway.focusedWindow().toStdString();
    const SyntheticTyper::Result toNobody = program->typeText(meant, {});
    EXPECT_EQ(toNobody.stop, SyntheticTyper::Stop::noReceiver) << toNobody.error.toStdString();
    EXPECT_EQ(toNobody.graphemesSent, 0);
    constexpr quint32 kReturnKey = 36;
    EXPECT_FALSE(program->postKeyStroke(kReturnKey, 0)) << "a key stroke to no window counted as posted";
}

// The compositor going away in the middle: the typing stops with an error, counts no more than the
// compositor confirmed (at least what had arrived), and nothing out of order arrived.
TEST_F(WaylandSessionTest, aCompositorThatGoesAwayIsNeverReportedAsTyped)
{
    const QString out = outFile("gone");
    const auto window = startTerminal(sway, kNative, out);
    ASSERT_TRUE(window) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Ζ");
    std::optional<SyntheticTyper::Result> result;
    std::thread typing([&] { result = typer->typeText(text, { .pause = std::chrono::milliseconds(5) }); });
    ASSERT_TRUE(waitFor([&] { return readText(out).size() >= 20; })) << "nothing arrived";
    const QString before = readText(out);
    sway.stop(); // its folder stays, with what the terminal wrote
    typing.join();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->complete());
    EXPECT_FALSE(result->error.isEmpty());
    EXPECT_LT(result->graphemesSent, text.size());
    EXPECT_GE(result->graphemesSent, before.size());
    // The count is what the compositor confirmed; the terminal, going down with it, may not have written the last.
    EXPECT_TRUE(text.startsWith(readText(out)));
    const SyntheticTyper::Result after = typer->typeText(QStringLiteral("ancora"), {});
    EXPECT_EQ(after.graphemesSent, 0);
    EXPECT_FALSE(after.error.isEmpty());
    EXPECT_FALSE(typer->isAvailable());
}

// The focused application on sway, from its IPC: a native window by its app_id, an X window by its class.
TEST_F(WaylandSessionTest, theFocusedApplicationComesFromSwaysIpc)
{
    QString error;
    const auto front = LinuxFacilities::makeSwayFrontmostApplication(sway.environment().value(QStringLiteral("SWAYSOCK")), &error);
    ASSERT_TRUE(front) << error.toStdString();
    EXPECT_FALSE(front->frontmost()) << "an empty workspace has no focused application";
    const struct {
        Terminal terminal;
        QString appId;
        QString wmClass;
    } rows[] = {
        { kNative, QStringLiteral("foot"), QStringLiteral("foot") },
        { kXWayland, QStringLiteral("xterm"), QStringLiteral("XTerm") },
    };
    std::vector<std::unique_ptr<ChildProcess>> windows;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.terminal.name);
        windows.push_back(startTerminal(sway, row.terminal, outFile(row.terminal.name)));
        ASSERT_TRUE(windows.back()) << "the terminal never had the focus; focused: " << sway.focusedWindow().toStdString();
        const auto identity = front->frontmost();
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->appId, row.appId);
        EXPECT_EQ(identity->wmClass, row.wmClass);
        EXPECT_EQ(identity->pid, windows.back()->pid());
    }
    // A floating window (a dialog, a tool window) is focused as much as a tiled one.
    ASSERT_TRUE(sway.swaymsg({ QStringLiteral("floating enable") }));
    ASSERT_TRUE(waitFor([&] { return sway.swaymsg({ QStringLiteral("-t"), QStringLiteral("get_tree") })
                                         .value_or(QByteArray())
                                         .contains("\"floating_con\""); }));
    const auto floating = front->frontmost();
    ASSERT_TRUE(floating) << "a focused floating window was taken for none";
    EXPECT_EQ(floating->wmClass, QStringLiteral("XTerm"));
}

} // namespace
