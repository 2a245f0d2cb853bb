// The one table of known terminals answers, through every reader, as the seven tables it replaced did.

#include "agent/hud/SessionLabels.h"
#include "agent/terminal/TerminalRouter.h"
#include "core/AppContext.h"
#include "core/Localization.h"
#include "overlay/caret/CaretApps.h"
#include "platform/AppIdentityTable.h"
#include "platform/KnownTerminals.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {
struct Row {
    const char* appId;
    bool terminalApp; // a terminal to the dictation's context and to the caret indicator
    const char* program; // the hook's program that routes to it ("": none)
    const char* key; // the agent card's key ("": the card keys it by its program)
    const char* name; // the card's name in English
    QStringList linuxIds;
    // What the old tables said about the row when they did not agree; nullptr where they did.
    const char* disagreement;
};

// The union of the rows of the seven tables the one table replaced: the dictation's context (core), the caret's
// terminals (overlay), the Linux identities (platform), the card's keys and names (agent/hud), the router's programs
// and keys (agent/terminal).
const Row kRows[] = {
    { "com.apple.terminal", true, "Apple_Terminal", "terminal", "Terminal",
        { "org.gnome.terminal", "gnome-terminal-server", "gnome-terminal", "org.gnome.console", "kgx",
            "org.kde.konsole", "konsole", "xfce4-terminal", "xterm", "uxterm", "com.gexperts.tilix", "tilix",
            "terminator", "lxterminal", "mate-terminal", "urxvt", "st-256color", "foot" },
        nullptr },
    { "com.googlecode.iterm2", true, "iTerm.app", "iterm", "iTerm", {}, nullptr },
    { "com.microsoft.vscode", false, "vscode", "vscode", "VS Code", { "code", "code-oss", "code-url-handler" },
        "the card's keys and the router's programs know it as a terminal; the dictation's context and the caret "
        "know it as a code editor, not a terminal" },
    { "dev.warp.warp-stable", true, "WarpTerminal", "warp", "Warp", { "dev.warp.warp", "warp" }, nullptr },
    { "dev.warp.warp-preview", true, "", "", "", {},
        "only the caret's terminals had it; the dictation's context did not count it as a terminal" },
    { "com.mitchellh.ghostty", true, "ghostty", "ghostty", "Ghostty", { "ghostty" }, nullptr },
    { "net.kovidgoyal.kitty", true, "kitty", "kitty", "kitty", { "kitty" }, nullptr },
    { "com.github.wez.wezterm", true, "WezTerm", "wezterm", "WezTerm", { "org.wezfurlong.wezterm" }, nullptr },
    { "org.alacritty", true, "Alacritty", "alacritty", "Alacritty", { "alacritty" }, nullptr },
    { "io.alacritty", true, "", "", "", {},
        "only the caret's terminals had it; the dictation's context did not count it as a terminal" },
    { "co.zeit.hyper", true, "Hyper", "", "Hyper", { "hyper" },
        "the router knows its program, but the card has no key for it (it keys it \"hyper\", by its program) "
        "and the router's keys do not lead to it" },
};

TerminalIdentity reporting(const QString& program)
{
    TerminalIdentity identity;
    identity.program = program;
    return identity;
}
} // namespace

TEST(KnownTerminals, everyReaderAnswersAsTheOldTablesDid)
{
    QStringList terminalApps;
    for (const Row& row : kRows) {
        const QString appId = QString::fromLatin1(row.appId);
        SCOPED_TRACE(row.appId);
        if (row.disagreement)
            std::cout << "[ note     ] " << row.appId << ": the old tables disagreed: " << row.disagreement << '\n';
        if (row.terminalApp)
            terminalApps.append(appId);

        EXPECT_EQ(AppContext::isTerminal(appId), row.terminalApp);
        EXPECT_EQ(CaretApps::isIn(CaretApps::terminals(), appId), row.terminalApp);
        EXPECT_EQ(AppIdentityTable::linuxIdsFor(appId), row.linuxIds);
        for (const QString& linuxId : row.linuxIds) {
            EXPECT_EQ(AppContext::isTerminal(linuxId), row.terminalApp) << linuxId.toStdString();
            EXPECT_TRUE(AppIdentityTable::macBundleIdsFor(linuxId).contains(appId)) << linuxId.toStdString();
        }

        const QString program = QString::fromLatin1(row.program);
        const QString key = QString::fromLatin1(row.key);
        if (!program.isEmpty()) {
            EXPECT_EQ(TerminalRouter::bundleForProgram(program), appId);
            EXPECT_EQ(SessionLabels::terminalKey(reporting(program)), key.isEmpty() ? program.toLower() : key);
            const QString name = row.key == QStringLiteral("terminal")
                ? translate(QStringLiteral("Terminale"), QStringLiteral("Terminal"))
                : QString::fromLatin1(row.name);
            EXPECT_EQ(SessionLabels::terminalDisplayName(reporting(program)), name);
        }
        if (key.isEmpty())
            EXPECT_FALSE(TerminalRouter::terminalBundleIDForKey(program.toLower()));
        else
            EXPECT_EQ(TerminalRouter::terminalBundleIDForKey(key), appId);
    }
    // No reader knows a terminal the rows do not.
    EXPECT_EQ(CaretApps::terminals(), terminalApps);
    QStringList known;
    for (const KnownTerminals::Terminal& terminal : KnownTerminals::all())
        known.append(terminal.appId);
    EXPECT_EQ(known.size(), std::size(kRows));
    for (const QString& id : AppContext::terminalBundleIDs())
        EXPECT_TRUE(AppIdentityTable::withLinuxIds(terminalApps).contains(id)) << id.toStdString();
}
