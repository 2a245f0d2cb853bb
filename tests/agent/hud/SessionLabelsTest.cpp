/*
 * Checks how a session's terminal becomes the text the user sees. The terminal's program and tmux
 * pane give a key, the key and UI language give a display name, and sessionLabels turns a whole
 * list of sessions into labels by id, numbering them where needed. The last test covers
 * AgentHUDState, which carries such a label along with the session id. Expected names depend on
 * the app language, a global that UILanguage sets and then returns to Italian.
 */
#include "HudTestSupport.h"

#include "agent/hud/AgentHUDState.h"
#include "agent/hud/SessionLabels.h"

#include <gtest/gtest.h>

using namespace SessionLabels;

namespace {
// An absent program and an empty one are different inputs here: terminal({}) leaves the optional
// unset, terminal(QString()) sets it to an empty string. Both must end up as "shell".
TerminalIdentity terminal(std::optional<QString> program, std::optional<QString> tmux = {})
{
    TerminalIdentity identity;
    identity.program = std::move(program);
    identity.tmux = std::move(tmux);
    return identity;
}
} // namespace

TEST(SessionLabelsTest, KeysAndDisplayNames)
{
    // Matching ignores capitals and accepts a part of the name, so "MyCodeThing" counts as vscode.
    // A known program wins over the pane: iTerm with pane %3 stays iterm, while a pane with no
    // program gives tmux. An unknown program has a lowercase key but shows its own spelling.
    const struct {
        const char* name;
        TerminalIdentity terminal;
        QString key;
        QString italian;
        QString english;
    } rows[] = {
        { "apple terminal any capitals", terminal(QStringLiteral("APPLE_Terminal")), "terminal", "Terminale",
            "Terminal" },
        { "iterm", terminal(QStringLiteral("iTerm.app")), "iterm", "iTerm", "iTerm" },
        { "vscode", terminal(QStringLiteral("vscode")), "vscode", "VS Code", "VS Code" },
        { "code anywhere", terminal(QStringLiteral("MyCodeThing")), "vscode", "VS Code", "VS Code" },
        { "warp", terminal(QStringLiteral("WarpTerminal")), "warp", "Warp", "Warp" },
        { "ghostty", terminal(QStringLiteral("ghostty")), "ghostty", "Ghostty", "Ghostty" },
        { "kitty", terminal(QStringLiteral("xterm-kitty")), "kitty", "kitty", "kitty" },
        { "wezterm", terminal(QStringLiteral("WezTerm")), "wezterm", "WezTerm", "WezTerm" },
        { "alacritty", terminal(QStringLiteral("Alacritty")), "alacritty", "Alacritty", "Alacritty" },
        { "tmux pane", terminal(QStringLiteral("tmux"), QStringLiteral("%3")), "tmux", "tmux", "tmux" },
        { "tmux without program", terminal({}, QStringLiteral("%3")), "tmux", "tmux", "tmux" },
        { "iterm inside tmux", terminal(QStringLiteral("iTerm.app"), QStringLiteral("%3")), "iterm", "iTerm", "iTerm" },
        { "unknown program keeps spelling", terminal(QStringLiteral("Konsole")), "konsole", "Konsole", "Konsole" },
        { "nothing", terminal({}), "shell", "Terminale", "Terminal" },
        { "empty program", terminal(QString()), "shell", "Terminale", "Terminal" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(terminalKey(row.terminal), row.key);
        {
            // The inner block ends the Italian guard before the English one begins; its destructor
            // sets Italian, so it must not run after English is set.
            UILanguage language(QStringLiteral("it"));
            EXPECT_EQ(terminalDisplayName(row.terminal), row.italian);
        }
        UILanguage language(QStringLiteral("en"));
        EXPECT_EQ(terminalDisplayName(row.terminal), row.english);
    }
}

TEST(SessionLabelsTest, NumbersPerKindInStartOrder)
{
    using Kind = AgentSessionStore::State::Kind;
    // The ids run against the variable names: a holds id "b" and b holds id "a". Both start at 5
    // s, so the tie falls to the id, and "a" gets number 2 before "b" gets 3, although "b" is
    // passed first.
    auto a = hudSession("b", hudState(Kind::idle), 5, -1, QStringLiteral("iTerm.app"));
    auto b = hudSession("a", hudState(Kind::idle), 5, -1, QStringLiteral("iTerm.app"));
    auto c = hudSession("c", hudState(Kind::idle), 1, -1, QStringLiteral("iTerm.app"));
    auto code = hudSession("d", hudState(Kind::idle), 2, -1, QStringLiteral("vscode"));
    auto code2 = hudSession("e", hudState(Kind::idle), 3, -1, QStringLiteral("vscode"));
    auto pane = hudSession("f", hudState(Kind::idle), 4, -1, QString());
    // hudSession always sets a program, so it has to be cleared to leave the pane alone to name
    // the session.
    pane.terminal.program.reset();
    pane.terminal.tmux = QStringLiteral("%7");
    auto konsole = hudSession("g", hudState(Kind::idle), 6, -1, QStringLiteral("Konsole"));
    // Differs from the session before only in its capital, so both share the key "konsole" and one
    // count: "Konsole 1", then "konsole 2", each in its own spelling.
    auto konsole2 = hudSession("h", hudState(Kind::idle), 7, -1, QStringLiteral("konsole"));
    auto shell = hudSession("i", hudState(Kind::idle), 8, -1, QString());
    shell.terminal.program.reset();

    // Session c is passed third but started first, at 1 s, so it becomes "iTerm 1". The VS Code
    // sessions get no number even though there are two, the tmux one shows its pane, and the lone
    // shell is still numbered.
    const auto labels = sessionLabels({ a, b, c, code, code2, pane, konsole, konsole2, shell });
    const QHash<QString, QString> expected {
        { "c", "iTerm 1" },
        { "a", "iTerm 2" },
        { "b", "iTerm 3" },
        { "d", "VS Code" },
        { "e", "VS Code" },
        { "f", "tmux %7" },
        { "g", "Konsole 1" },
        { "h", "konsole 2" },
        { "i", "Terminale 1" },
    };
    EXPECT_EQ(labels, expected);
}

TEST(AgentHUDStateTest, SessionLabelAndEquality)
{
    EXPECT_EQ(AgentHUDState::hidden().maybeSessionID(), std::nullopt);
    EXPECT_EQ(AgentHUDState::hidden().label, QString());
    const AgentHUDState states[] = {
        AgentHUDState::connectPrompt("s1", "iTerm 1", AgentKind::codex),
        AgentHUDState::idle("s2", "iTerm 2"),
        AgentHUDState::working("s3", "l3"),
        AgentHUDState::waitingQuestion("s4", "r4", "l4", "q", { "a" }),
        AgentHUDState::waitingPermission("s5", "r5", "l5", "Bash", "ls", false, std::nullopt),
        AgentHUDState::waitingIdle("s6", "l6"),
        AgentHUDState::done("s7", "l7", "d", std::nullopt),
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.sessionID.toStdString());
        EXPECT_EQ(state.maybeSessionID(), state.sessionID);
        EXPECT_FALSE(state.label.isEmpty());
    }
    // The same options in another order make a different state.
    EXPECT_NE(AgentHUDState::waitingQuestion("s", "r", "l", "q", { "a", "b" }),
        AgentHUDState::waitingQuestion("s", "r", "l", "q", { "b", "a" }));
    EXPECT_NE(AgentHUDState::waitingPermission("s", "r", "l", "t", "x", true, std::nullopt),
        AgentHUDState::waitingPermission("s", "r", "l", "t", "x", true, QStringLiteral("why")));
}
