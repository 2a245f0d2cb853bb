#include "platform/KnownTerminals.h"

namespace KnownTerminals {

namespace {
QString s(const char* text)
{
    return QString::fromLatin1(text);
}
} // namespace

const std::vector<Terminal>& all()
{
    // The macOS terminal stands for the desktops' own terminals, which report no program of their own.
    static const std::vector<Terminal> kTable {
        { s("com.apple.terminal"), true, s("Apple_Terminal"), s("terminal"), { s("apple_terminal") }, {},
            { s("org.gnome.terminal"), s("gnome-terminal-server"), s("gnome-terminal"), s("org.gnome.console"),
                s("kgx"), s("org.kde.konsole"), s("konsole"), s("xfce4-terminal"), s("xterm"), s("uxterm"),
                s("com.gexperts.tilix"), s("tilix"), s("terminator"), s("lxterminal"), s("mate-terminal"), s("urxvt"),
                s("st-256color"), s("foot") } },
        { s("com.googlecode.iterm2"), true, s("iTerm.app"), s("iterm"), { s("iterm") }, s("iTerm"), {} },
        { s("com.microsoft.vscode"), false, s("vscode"), s("vscode"), { s("vscode"), s("code") }, s("VS Code"),
            { s("code"), s("code-oss"), s("code-url-handler") } },
        { s("dev.warp.warp-stable"), true, s("WarpTerminal"), s("warp"), { s("warp") }, s("Warp"),
            { s("dev.warp.warp"), s("warp") } },
        { s("dev.warp.warp-preview"), true, {}, {}, {}, {}, {} },
        { s("com.mitchellh.ghostty"), true, s("ghostty"), s("ghostty"), { s("ghostty") }, s("Ghostty"),
            { s("ghostty") } },
        { s("net.kovidgoyal.kitty"), true, s("kitty"), s("kitty"), { s("kitty") }, s("kitty"), { s("kitty") } },
        { s("com.github.wez.wezterm"), true, s("WezTerm"), s("wezterm"), { s("wezterm") }, s("WezTerm"),
            { s("org.wezfurlong.wezterm") } },
        { s("org.alacritty"), true, s("Alacritty"), s("alacritty"), { s("alacritty") }, s("Alacritty"),
            { s("alacritty") } },
        { s("io.alacritty"), true, {}, {}, {}, {}, {} },
        { s("co.zeit.hyper"), true, s("Hyper"), {}, {}, {}, { s("hyper") } },
    };
    return kTable;
}

const Terminal* byProgram(const QString& program)
{
    for (const Terminal& terminal : all())
        if (!terminal.program.isEmpty() && terminal.program == program)
            return &terminal;
    return nullptr;
}

const Terminal* byKey(const QString& key)
{
    for (const Terminal& terminal : all())
        if (!terminal.key.isEmpty() && terminal.key == key)
            return &terminal;
    return nullptr;
}

const Terminal* byProgramFragment(const QString& program)
{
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
    for (const Terminal& terminal : all())
        if (terminal.terminalApp)
            ids.append(terminal.appId);
    return ids;
}

} // namespace KnownTerminals
