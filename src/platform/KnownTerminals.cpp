/*
 * Keeps one static table of terminals and answers lookups by scanning it in row order, so the
 * first matching row wins. The lookups that return a row give a pointer into that table, or null
 * when nothing matches; callers do not own it. The first row has a second role: its label is the
 * answer for an empty program.
 */
#include "platform/KnownTerminals.h"

namespace KnownTerminals {

namespace {
QString s(const char* text)
{
    return QString::fromLatin1(text);
}

// Leaves the monospace flag off; only the first row, which names no family, sets it.
CaretFont named(const char* family, double size)
{
    return { s(family), size, false };
}
} // namespace

// Built once, on the first call, and constant afterwards, so pointers to its rows stay valid while
// the program runs. Row order matters to byProgramFragment: "code" is a fragment of the editor's
// row, so a terminal whose program contains that text must stand above it to be found. Fields left
// out keep their defaults; a row with just an id and a caret font is never returned by the
// program, key or fragment lookups.
const std::vector<Terminal>& all()
{
    // To add a terminal: CONTRIBUTING.md, "A terminal".
    static const std::vector<Terminal> kTable {
        // The macOS terminal stands for the desktops' own terminals, which report no program of their own.
        { .appId = s("com.apple.terminal"),
            .program = s("Apple_Terminal"),
            .key = s("terminal"),
            .programFragments = { s("apple_terminal") },
            .label = s("Terminal"),
            .agentTab = AgentTab::byTty,
            .linuxIds
            = { s("org.gnome.terminal"), s("gnome-terminal-server"), s("gnome-terminal"), s("org.gnome.console"),
                s("kgx"), s("org.kde.konsole"), s("konsole"), s("xfce4-terminal"), s("com.gexperts.tilix"), s("tilix"),
                s("terminator"), s("lxterminal"), s("mate-terminal"), s("st-256color"), s("foot") },
            .selectionPasteIds = { s("xterm"), s("uxterm"), s("debian-xterm"), s("debian-uxterm"), s("rxvt"),
                s("urxvt"), s("rxvt-unicode") },
            .caretFont = CaretFont { {}, 11, true } },
        { .appId = s("com.googlecode.iterm2"),
            .program = s("iTerm.app"),
            .key = s("iterm"),
            .programFragments = { s("iterm") },
            .displayName = s("iTerm"),
            .label = s("iTerm"),
            .agentTab = AgentTab::bySessionId,
            .caretFont = named("Monaco", 12) },
        { .appId = s("com.microsoft.vscode"),
            .terminalApp = false,
            .program = s("vscode"),
            .key = s("vscode"),
            .programFragments = { s("vscode"), s("code") },
            .displayName = s("VS Code"),
            .label = s("VS Code"),
            .linuxIds = { s("code"), s("code-oss"), s("code-url-handler") } },
        { .appId = s("dev.warp.warp-stable"),
            .program = s("WarpTerminal"),
            .key = s("warp"),
            .programFragments = { s("warp") },
            .displayName = s("Warp"),
            .label = s("Warp"),
            .linuxIds = { s("dev.warp.warp"), s("warp") },
            .caretFont = named("Menlo", 12) },
        { .appId = s("dev.warp.warp-preview"), .caretFont = named("Menlo", 12) },
        { .appId = s("com.mitchellh.ghostty"),
            .program = s("ghostty"),
            .key = s("ghostty"),
            .programFragments = { s("ghostty") },
            .displayName = s("Ghostty"),
            .linuxIds = { s("ghostty") },
            .caretFont = named("Menlo", 12) },
        { .appId = s("net.kovidgoyal.kitty"),
            .program = s("kitty"),
            .key = s("kitty"),
            .programFragments = { s("kitty") },
            .displayName = s("kitty"),
            .linuxIds = { s("kitty") },
            .caretFont = named("Menlo", 12) },
        { .appId = s("com.github.wez.wezterm"),
            .program = s("WezTerm"),
            .key = s("wezterm"),
            .programFragments = { s("wezterm") },
            .displayName = s("WezTerm"),
            .linuxIds = { s("org.wezfurlong.wezterm") },
            .caretFont = named("Menlo", 12) },
        { .appId = s("org.alacritty"),
            .program = s("Alacritty"),
            .key = s("alacritty"),
            .programFragments = { s("alacritty") },
            .displayName = s("Alacritty"),
            .linuxIds = { s("alacritty") },
            .caretFont = named("Menlo", 12) },
        { .appId = s("io.alacritty"), .caretFont = named("Menlo", 12) },
        { .appId = s("co.zeit.hyper"),
            .program = s("Hyper"),
            .linuxIds = { s("hyper") },
            .caretFont = named("Menlo", 12) },
    };
    return kTable;
}

// The comparison is exact and case-sensitive: "iTerm.app" finds its row, "iterm.app" does not.
// Rows without a program are skipped, or an empty argument would return the first of them.
const Terminal* byProgram(const QString& program)
{
    for (const Terminal& terminal : all())
        if (!terminal.program.isEmpty() && terminal.program == program)
            return &terminal;
    return nullptr;
}

// Rows without a key are skipped here too, so an empty key gives null.
const Terminal* byKey(const QString& key)
{
    for (const Terminal& terminal : all())
        if (!terminal.key.isEmpty() && terminal.key == key)
            return &terminal;
    return nullptr;
}

const Terminal* byProgramFragment(const QString& program)
{
    // Only the argument is lower-cased, so a fragment with a capital in the table would never
    // match. "iTerm.app" becomes "iterm.app", which contains "iterm".
    const QString lower = program.toLower();
    for (const Terminal& terminal : all())
        for (const QString& fragment : terminal.programFragments)
            if (lower.contains(fragment))
                return &terminal;
    return nullptr;
}

QStringList terminalAppIds()
{
    QStringList ids;
    // terminalApp is true by default, so a row is left out only when it says false.
    for (const Terminal& terminal : all())
        if (terminal.terminalApp)
            ids.append(terminal.appId);
    return ids;
}

QStringList linuxIdsOf(const Terminal& terminal)
{
    return terminal.linuxIds + terminal.selectionPasteIds;
}

bool pastesPrimarySelection(const QString& linuxId)
{
    // The table's entries must be lower-case for this to work. Whole names are compared: "XTerm"
    // matches "xterm", but "xterm-256color" does not.
    const QString lower = linuxId.toLower();
    for (const Terminal& terminal : all())
        if (terminal.selectionPasteIds.contains(lower))
            return true;
    return false;
}

QString labelForProgram(const QString& program)
{
    // Relies on the table having a first row with a label; an empty program gives "Terminal".
    if (program.isEmpty())
        return all().front().label;
    const Terminal* known = byProgram(program);
    // "iTerm.app" becomes "iTerm", while "ghostty", whose row has no label, and unknown programs
    // come back as reported.
    return known && !known->label.isEmpty() ? known->label : program;
}

} // namespace KnownTerminals
