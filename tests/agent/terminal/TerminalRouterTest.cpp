#include "agent/terminal/RecordingTerminalTyper.h"
#include "agent/terminal/TerminalRouter.h"
#include "agent/terminal/SleepingWorkerPause.h"
#include "agent/terminal/TerminalScripts.h"
#include "platform/AppleScriptRunner.h"
#include "support/AgentTerminalPrinters.h"

#include <QFile>
#include <QFileInfo>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {
// Sets the fields directly, so the tty is taken as written; only the constructor from a
// TerminalIdentity normalises it.
TerminalTarget makeTarget(std::optional<QString> program, std::optional<QString> tty = std::nullopt,
    std::optional<QString> pane = std::nullopt, std::optional<QString> session = std::nullopt)
{
    TerminalTarget target;
    target.program = std::move(program);
    target.tty = std::move(tty);
    target.tmuxPane = std::move(pane);
    target.sessionID = std::move(session);
    return target;
}
} // namespace

TEST(TerminalRouterTest, ChoosingAStrategy)
{
    using S = TerminalRouteStrategy;
    const QString uuid = QStringLiteral("w0t0p0:6A1B2C3D-0000-4000-8000-123456789ABC");
    struct Row {
        const char* name;
        TerminalTarget target;
        bool tmux;
        S expected;
    };
    // The order of preference: a pane wins when tmux is available, then the program's own script
    // if it has what it needs (a tty for Apple_Terminal, a full UUID after the colon for
    // iTerm.app), then simply activating a known program. An empty pane counts as none. Program
    // names are matched with their case, so "apple_terminal" is unknown and ends at frontmost,
    // like a missing program.
    const Row rows[] = {
        { "terminal with pane and tmux",
            makeTarget(QStringLiteral("Apple_Terminal"), QStringLiteral("/dev/ttys004"), QStringLiteral("%3")), true,
            S::tmux },
        { "terminal with pane, no tmux",
            makeTarget(QStringLiteral("Apple_Terminal"), QStringLiteral("/dev/ttys004"), QStringLiteral("%3")), false,
            S::terminalApp },
        { "terminal without tty", makeTarget(QStringLiteral("Apple_Terminal")), true, S::activateApp },
        { "empty pane", makeTarget(QStringLiteral("kitty"), std::nullopt, QString()), true, S::activateApp },
        { "iterm with uuid", makeTarget(QStringLiteral("iTerm.app"), std::nullopt, std::nullopt, uuid), false,
            S::iterm },
        { "iterm with short id",
            makeTarget(QStringLiteral("iTerm.app"), std::nullopt, std::nullopt, QStringLiteral("w0t0p0:abc")), false,
            S::activateApp },
        { "lower-case terminal", makeTarget(QStringLiteral("apple_terminal"), QStringLiteral("/dev/ttys004")), false,
            S::frontmost },
        { "unknown program", makeTarget(QStringLiteral("xterm")), false, S::frontmost },
        { "no program", makeTarget(std::nullopt), false, S::frontmost },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TerminalRouter::chooseStrategy(row.target, row.tmux), row.expected);
    }
    EXPECT_EQ(terminalRouteStrategyFromRaw(QStringLiteral("activateApp")), S::activateApp);
    EXPECT_FALSE(terminalRouteStrategyFromRaw(QStringLiteral("Tmux")));
}

TEST(TerminalRouterTest, TablesAndTTYs)
{
    EXPECT_EQ(TerminalRouter::bundleForProgram(QStringLiteral("Hyper")), QStringLiteral("co.zeit.hyper"));
    EXPECT_FALSE(TerminalRouter::bundleForProgram(std::nullopt));
    // Hyper is found by its program but has no key, so the two lookups are not interchangeable.
    EXPECT_FALSE(TerminalRouter::terminalBundleIDForKey(QStringLiteral("hyper")));
    EXPECT_EQ(
        TerminalRouter::terminalBundleIDForKey(QStringLiteral("wezterm")), QStringLiteral("com.github.wez.wezterm"));

    EXPECT_EQ(TerminalRouter::normalizeTTY(QStringLiteral("  ttys004\n")), QStringLiteral("/dev/ttys004"));
    EXPECT_EQ(TerminalRouter::normalizeTTY(QStringLiteral("/dev/pts/3")), QStringLiteral("/dev/pts/3"));
    EXPECT_FALSE(TerminalRouter::normalizeTTY(QStringLiteral("??")));
    EXPECT_FALSE(TerminalRouter::normalizeTTY(QStringLiteral(" ")));
    EXPECT_FALSE(TerminalRouter::normalizeTTY(std::nullopt));

    TerminalIdentity identity;
    identity.tmux = QStringLiteral("%7");
    identity.tty = QStringLiteral("pts/2");
    identity.tmuxSocket = QStringLiteral("/tmp/s");
    const TerminalTarget target(identity);
    EXPECT_EQ(target.tmuxPane, QStringLiteral("%7"));
    // The constructor passes the tty through the same normalisation, turning "pts/2" into a full
    // path.
    EXPECT_EQ(target.tty, QStringLiteral("/dev/pts/2"));
    EXPECT_EQ(target.tmuxSocket, QStringLiteral("/tmp/s"));
}

TEST(TerminalRouterTest, FindingTmux)
{
    QStringList asked;
    // Refuses every candidate and notes it, so the search runs to its end and its whole order can
    // be compared.
    auto none = [&](const QString& candidate) {
        asked << candidate;
        return false;
    };
    EXPECT_FALSE(TerminalRouter::findExecutableTmux(
        QStringLiteral("/usr/local/bin:/home/u/bin/::/usr/bin"), TerminalRouter::tmuxFallbackDirectories(), none));
    // PATH comes first and the fallback directories follow. The empty entry between the two colons
    // is skipped, the trailing slash of "/home/u/bin/" is not doubled, and no path is asked for
    // twice.
    EXPECT_EQ(asked,
        (QStringList { QStringLiteral("/usr/local/bin/tmux"), QStringLiteral("/home/u/bin/tmux"),
            QStringLiteral("/usr/bin/tmux"), QStringLiteral("/opt/homebrew/bin/tmux"), QStringLiteral("/bin/tmux"),
            QStringLiteral("/opt/local/bin/tmux") }));
    EXPECT_EQ(TerminalRouter::findExecutableTmux(std::nullopt, { QStringLiteral("/x") },
                  [](const QString& c) { return c == QStringLiteral("/x/tmux"); }),
        QStringLiteral("/x/tmux"));

    // Not found is remembered: a later install is not seen until a new router looks.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder serves as the whole PATH and the fallback list is empty, so a tmux installed on
    // the machine cannot be found by accident. The shared pointer has a name because the reference
    // below must not outlive it.
    const std::shared_ptr<TerminalRouter> routerObject = TerminalRouter::make(
        nullptr, std::make_shared<SleepingWorkerPause>(), nullptr, folder.path(), QStringList {});
    TerminalRouter& router = *routerObject;
    EXPECT_FALSE(router.tmuxPath());
    QFile installed(folder.filePath(QStringLiteral("tmux")));
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.write("#!/bin/sh\n");
    installed.close();
    // The file must be executable to count as found; without this the new router below would miss
    // it too.
    ASSERT_TRUE(installed.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(router.tmuxPath()) << "the first answer is kept";
    EXPECT_EQ(
        TerminalRouter::make(nullptr, std::make_shared<SleepingWorkerPause>(), nullptr, folder.path(), QStringList {})
            ->tmuxPath(),
        folder.filePath(QStringLiteral("tmux")));
    // Found is remembered as well.
    const std::shared_ptr<TerminalRouter> finderObject = TerminalRouter::make(
        nullptr, std::make_shared<SleepingWorkerPause>(), nullptr, folder.path(), QStringList {});
    TerminalRouter& finder = *finderObject;
    EXPECT_TRUE(finder.tmuxPath());
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("tmux"))));
    // The path is still given after the file is gone, so a caller must be ready for the command to
    // fail to start.
    EXPECT_EQ(finder.tmuxPath(), folder.filePath(QStringLiteral("tmux")));
}

TEST(TerminalRouterTest, ScriptsHaveTheirExactShape)
{
    const QString tab = TerminalScripts::terminalTabScript(QStringLiteral("/dev/ttys004"));
    const QString marker = QStringLiteral("\"/dev/ttys004\"");
    // The script is measured around the embedded tty: the first part ends with its opening quote
    // and the second starts with its closing one, so the sizes do not depend on the tty. Any edit
    // to the script's wording, even a space, changes these byte counts and must be made here as
    // well.
    const qsizetype at = tab.indexOf(marker);
    EXPECT_EQ(tab.left(at + 1).toUtf8().size(), 218);
    EXPECT_EQ(tab.mid(at + marker.size() - 1).toUtf8().size(), 389);

    const QString iterm = TerminalScripts::itermSessionScript(QStringLiteral("ABCDEFGH"));
    const qsizetype id = iterm.indexOf(QStringLiteral("\"ABCDEFGH\""));
    EXPECT_EQ(iterm.left(id + 1).toUtf8().size(), 235);
    // The quoted id is 10 characters long, so id + 9 is its closing quote.
    EXPECT_EQ(iterm.mid(id + 9).toUtf8().size(), 357);
    EXPECT_EQ(TerminalScripts::frontTabScript().toUtf8().size(), 138);
    EXPECT_FALSE(tab.endsWith(u'\n'));

    // Quotes and backslashes are escaped so that a value cannot end the AppleScript string it is
    // placed in.
    EXPECT_EQ(TerminalScripts::embed(QStringLiteral("a\"b\\c")), QStringLiteral("a\\\"b\\\\c"));
}

TEST(TerminalRouterTest, AppleEventsAreUnavailableOnLinux)
{
    const auto runner = AppleScriptRunners::get();
    const std::shared_ptr<TerminalRouter> routerObject
        = TerminalRouter::make(nullptr, std::make_shared<SleepingWorkerPause>(), runner);
    TerminalRouter& router = *routerObject;
    EXPECT_FALSE(runner->isAvailable());
    EXPECT_FALSE(runner->unavailableReason().isEmpty());
    // With no runner available the outcome is still done, but without a value; callers have to
    // look at the value to know that a script answered.
    EXPECT_EQ(router.runAppleScript(QStringLiteral("return \"ok\"")), AppleScriptRunner::Outcome::done(std::nullopt));
    // A dry run answers "ok" whatever the script, even where scripts cannot run.
    router.setDryRun(true);
    EXPECT_EQ(
        router.runAppleScript(QStringLiteral("anything")), AppleScriptRunner::Outcome::done(QStringLiteral("ok")));
}

namespace {
// Answers every script with "ran" and keeps what it was asked to run.
class RecordingScriptRunner final : public AppleScriptRunner {
public:
    [[nodiscard]] bool isAvailable() const override { return true; }
    [[nodiscard]] QString unavailableReason() const override { return {}; }
    // The time limit is ignored, as the answer is immediate.
    Outcome run(const QString& source, std::chrono::milliseconds) override
    {
        sources.append(source);
        return Outcome::done(QStringLiteral("ran"));
    }
    // In the order they were run; a script that never reached the runner leaves no entry.
    QStringList sources;
};
} // namespace

// The router runs scripts through the runner it was handed, and a dry run through none.
TEST(TerminalRouterTest, ScriptsRunThroughTheRunnerItWasHanded)
{
    // Kept under its own type so that the sources can be read after the router has used it.
    const auto scripts = std::make_shared<RecordingScriptRunner>();
    const auto router = TerminalRouter::make(nullptr, std::make_shared<SleepingWorkerPause>(), scripts);
    EXPECT_EQ(
        router->runAppleScript(QStringLiteral("front tab")), AppleScriptRunner::Outcome::done(QStringLiteral("ran")));
    router->setDryRun(true);
    EXPECT_EQ(router->runAppleScript(QStringLiteral("other")), AppleScriptRunner::Outcome::done(QStringLiteral("ok")));
    // "other" is missing because the dry run answered before reaching the runner.
    EXPECT_EQ(scripts->sources, QStringList { QStringLiteral("front tab") });
}

TEST(TerminalRouterTest, RecordingTyper)
{
    RecordingTerminalTyper typer;
    const TerminalIdentity terminal;
    // Until a result is set, the typer reports the text as typed after the usual clean-up, which
    // strips the leading slash and the blanks behind it.
    EXPECT_EQ(typer.reply(AgentReplyTarget::done(), AgentKind::claude, QStringLiteral("/  go on"), terminal, {}),
        AgentReplyOutcome::typed(QStringLiteral("go on")));
    // From here on the set result is returned for any text, but the call is still recorded.
    typer.replyResult = AgentReplyOutcome::failed(AgentReplyFailure::notAgent);
    EXPECT_EQ(typer.reply(AgentReplyTarget::permission(), AgentKind::codex, QStringLiteral("x"), terminal, {}),
        AgentReplyOutcome::failed(AgentReplyFailure::notAgent));
    EXPECT_EQ(typer.replies.size(), 2);
    EXPECT_EQ(typer.replies.at(1).text, QStringLiteral("x"));
    // Choosing an option and focusing report failure unless a test arranges otherwise.
    EXPECT_FALSE(typer.chooseOption(0, { QStringLiteral("a") }, AgentKind::claude, terminal, {}));
    EXPECT_FALSE(typer.focus(terminal));
}
