// The one table of known terminals answers, through every reader, as the tables it replaced did.

#include "agent/bridge/TerminalIdentity.h"
#include "agent/hud/SessionLabels.h"
#include "agent/terminal/TerminalRouter.h"
#include "core/AppContext.h"
#include "core/Localization.h"
#include "overlay/caret/CaretApps.h"
#include "overlay/caret/CaretFontResolver.h"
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
    const char* label; // the hook's label for its program
    QStringList linuxIds; // pasted into with the paste keys
    QStringList selectionPasteIds; // given the text on the PRIMARY selection and Shift+Insert
    std::optional<CaretFontChoice> caretFont; // with every family installed
    // What the old tables said about the row when they did not agree; nullptr where they did.
    const char* disagreement;
};

// The union of the rows of the tables the one table replaced: the dictation's context (core), the caret's terminals
// and fonts (overlay), the Linux identities (platform), the card's keys and names (agent/hud), the router's programs
// and keys (agent/terminal), the hook's labels (agent/bridge), the terminals pasted into through the selection (app).
CaretFontChoice font(std::optional<QString> family, double size, bool monospace)
{
    return { std::move(family), size, QFont::Medium, monospace, QStringLiteral("tabella") };
}

const CaretFontChoice kMenlo = font(QStringLiteral("Menlo"), 12, true);

const Row kRows[] = {
    { "com.apple.terminal", true, "Apple_Terminal", "terminal", "Terminal", "Terminal",
        { "org.gnome.terminal", "gnome-terminal-server", "gnome-terminal", "org.gnome.console", "kgx",
            "org.kde.konsole", "konsole", "xfce4-terminal", "com.gexperts.tilix", "tilix", "terminator", "lxterminal",
            "mate-terminal", "st-256color", "foot" },
        { "xterm", "uxterm", "debian-xterm", "debian-uxterm", "rxvt", "urxvt", "rxvt-unicode" },
        font(std::nullopt, 11, true),
        "the identities pasted into through the selection were the desktops' own terminals only in part (xterm, "
        "uxterm, urxvt): the others (debian-xterm, debian-uxterm, rxvt, rxvt-unicode) were no terminals to the "
        "dictation's context" },
    { "com.googlecode.iterm2", true, "iTerm.app", "iterm", "iTerm", "iTerm", {}, {},
        font(QStringLiteral("Monaco"), 12, true), nullptr },
    { "com.microsoft.vscode", false, "vscode", "vscode", "VS Code", "VS Code",
        { "code", "code-oss", "code-url-handler" }, {}, std::nullopt,
        "the card's keys and the router's programs know it as a terminal; the dictation's context and the caret "
        "know it as a code editor, not a terminal" },
    { "dev.warp.warp-stable", true, "WarpTerminal", "warp", "Warp", "Warp", { "dev.warp.warp", "warp" }, {}, kMenlo,
        nullptr },
    { "dev.warp.warp-preview", true, "", "", "", "", {}, {}, kMenlo,
        "only the caret's terminals had it; the dictation's context did not count it as a terminal" },
    { "com.mitchellh.ghostty", true, "ghostty", "ghostty", "Ghostty", "ghostty", { "ghostty" }, {}, kMenlo, nullptr },
    { "net.kovidgoyal.kitty", true, "kitty", "kitty", "kitty", "kitty", { "kitty" }, {}, kMenlo, nullptr },
    { "com.github.wez.wezterm", true, "WezTerm", "wezterm", "WezTerm", "WezTerm", { "org.wezfurlong.wezterm" }, {},
        kMenlo, nullptr },
    { "org.alacritty", true, "Alacritty", "alacritty", "Alacritty", "Alacritty", { "alacritty" }, {}, kMenlo, nullptr },
    { "io.alacritty", true, "", "", "", "", {}, {}, kMenlo,
        "only the caret's terminals had it; the dictation's context did not count it as a terminal" },
    { "co.zeit.hyper", true, "Hyper", "", "Hyper", "Hyper", { "hyper" }, {}, kMenlo,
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
    const CaretFontResolver fonts([](const QString&) { return true; }, QString());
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
        EXPECT_EQ(AppIdentityTable::linuxIdsFor(appId), row.linuxIds + row.selectionPasteIds);
        if (row.caretFont)
            EXPECT_EQ(fonts.tableFontChoice(appId, std::nullopt, std::nullopt), row.caretFont);
        for (const QString& linuxId : row.linuxIds + row.selectionPasteIds) {
            SCOPED_TRACE(linuxId.toStdString());
            EXPECT_EQ(AppContext::isTerminal(linuxId), row.terminalApp);
            EXPECT_TRUE(AppIdentityTable::macBundleIdsFor(linuxId).contains(appId));
            const bool selection = row.selectionPasteIds.contains(linuxId);
            EXPECT_EQ(KnownTerminals::pastesPrimarySelection(linuxId), selection);
            EXPECT_EQ(KnownTerminals::pastesPrimarySelection(linuxId.toUpper()), selection);
            if (row.caretFont)
                EXPECT_EQ(fonts.tableFontChoice(linuxId, std::nullopt, std::nullopt), row.caretFont);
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
            EXPECT_EQ(reporting(program).label(), QString::fromLatin1(row.label));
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
