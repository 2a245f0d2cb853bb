// The typer of a Wayland session against a real compositor: sway on its headless backend with XWayland,
// a native terminal (foot) and an X one (xterm), each writing what it receives to a file.
#include "platform/SyntheticTyper.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/SwaySession.h"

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

// A terminal whose shell writes every byte it receives, unechoed and unbuffered by the line discipline.
std::unique_ptr<ChildProcess> startTerminal(const SwaySession& sway, const Terminal& terminal, const QString& out)
{
    const QString shell = QStringLiteral("stty raw -echo; touch %1.ready; exec cat > %1").arg(out);
    auto process = sway.spawn(terminal.program,
        terminal.arguments + QStringList { QStringLiteral("sh"), QStringLiteral("-c"), shell });
    if (!process
        || !waitFor([&] { return QFileInfo::exists(out + QStringLiteral(".ready")) && sway.focusedWindow() == terminal.focusedAs; }))
        return nullptr;
    return process;
}

const Terminal kNative { "native", QStringLiteral("foot"), {}, QStringLiteral("foot"),
    QStringLiteral("finestra Wayland, tramite la tastiera virtuale") };
const Terminal kXWayland { "XWayland", QStringLiteral("xterm"), { QStringLiteral("-u8"), QStringLiteral("-e") },
    QStringLiteral("x11:XTerm"), QStringLiteral("finestra X, tramite XWayland") };

class WaylandTypingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : { "sway", "swaymsg", "foot", "xterm", "Xwayland", "setpriv" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
        ASSERT_TRUE(sway.isRunning()) << sway.error().toStdString();
        QString error;
        typer = LinuxFacilities::makeWaylandSessionTyper(sway.waylandSocket(), sway.xDisplay(), &error);
        ASSERT_TRUE(typer) << error.toStdString();
    }
    QString outFile(const char* name) const { return sway.runtimeDir() + QStringLiteral("/typed-%1").arg(QLatin1String(name)); }

    SwaySession sway;
    std::shared_ptr<SyntheticTyper> typer;
};

// The same text, whole, into the focused native window and into the focused X window; Return and Tab as keys.
TEST_F(WaylandTypingTest, everyScriptArrivesWholeInNativeAndXWaylandWindows)
{
    const struct {
        QString text;
        QString expected; // raw terminals read Return as a carriage return
    } texts[] = {
        { kSentence, kSentence },
        { QStringLiteral("riga\tdue\nfine"), QStringLiteral("riga\tdue\rfine") },
    };
    for (const Terminal& terminal : { kNative, kXWayland }) {
        SCOPED_TRACE(terminal.name);
        const QString out = outFile(terminal.name);
        const auto window = startTerminal(sway, terminal, out);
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
TEST_F(WaylandTypingTest, moreCharactersThanOneMapHoldsArriveInOrder)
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

// The compositor going away in the middle: the typing stops with an error, and every grapheme it counted
// as sent is in the window, in order.
TEST_F(WaylandTypingTest, aCompositorThatGoesAwayIsNeverReportedAsTyped)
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
    EXPECT_TRUE(text.startsWith(readText(out)));
    EXPECT_GE(readText(out).size(), result->graphemesSent);
    const SyntheticTyper::Result after = typer->typeText(QStringLiteral("ancora"), {});
    EXPECT_EQ(after.graphemesSent, 0);
    EXPECT_FALSE(after.error.isEmpty());
    EXPECT_FALSE(typer->isAvailable());
}

} // namespace
