#include "agent/hud/SessionLabels.h"

#include "core/Localization.h"

#include <algorithm>
#include <array>
#include <utility>

namespace SessionLabels {

namespace {
// Recognised programs, first match wins: (text the lower-cased program contains, key).
constexpr std::array<std::pair<const char*, const char*>, 9> programKeys { {
    { "apple_terminal", "terminal" },
    { "iterm", "iterm" },
    { "vscode", "vscode" },
    { "code", "vscode" },
    { "warp", "warp" },
    { "ghostty", "ghostty" },
    { "kitty", "kitty" },
    { "wezterm", "wezterm" },
    { "alacritty", "alacritty" },
} };

QString terminalWord()
{
    return translate(QStringLiteral("Terminale"), QStringLiteral("Terminal"));
}
} // namespace

QString terminalKey(const TerminalIdentity& terminal)
{
    const QString program = terminal.program.value_or(QString()).toLower();
    for (const auto& [contained, key] : programKeys) {
        if (program.contains(QLatin1String(contained)))
            return QString::fromLatin1(key);
    }
    if (terminal.tmux)
        return QStringLiteral("tmux");
    if (!program.isEmpty())
        return program;
    return QStringLiteral("shell");
}

QString terminalDisplayName(const TerminalIdentity& terminal)
{
    static const QHash<QString, QString> names {
        { QStringLiteral("iterm"), QStringLiteral("iTerm") },
        { QStringLiteral("vscode"), QStringLiteral("VS Code") },
        { QStringLiteral("warp"), QStringLiteral("Warp") },
        { QStringLiteral("ghostty"), QStringLiteral("Ghostty") },
        { QStringLiteral("kitty"), QStringLiteral("kitty") },
        { QStringLiteral("wezterm"), QStringLiteral("WezTerm") },
        { QStringLiteral("alacritty"), QStringLiteral("Alacritty") },
        { QStringLiteral("tmux"), QStringLiteral("tmux") },
    };
    const QString key = terminalKey(terminal);
    if (key == QLatin1String("terminal"))
        return terminalWord();
    if (const auto found = names.constFind(key); found != names.constEnd())
        return *found;
    const QString program = terminal.program.value_or(QString());
    return program.isEmpty() ? terminalWord() : program;
}

QHash<QString, QString> sessionLabels(const QList<AgentSessionStore::Session>& sessions)
{
    QList<const AgentSessionStore::Session*> ordered;
    ordered.reserve(sessions.size());
    for (const auto& session : sessions)
        ordered.append(&session);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        if (a->startedAt != b->startedAt)
            return a->startedAt < b->startedAt;
        return a->id < b->id;
    });
    QHash<QString, int> counts;
    QHash<QString, QString> labels;
    for (const auto* session : std::as_const(ordered)) {
        const QString key = terminalKey(session->terminal);
        const int number = ++counts[key];
        const QString name = terminalDisplayName(session->terminal);
        QString label;
        if (key == QLatin1String("tmux") && session->terminal.tmux)
            label = QStringLiteral("tmux ") + *session->terminal.tmux;
        else if (key == QLatin1String("vscode") || key == QLatin1String("tmux"))
            label = name;
        else
            label = name + QLatin1Char(' ') + QString::number(number);
        labels.insert(session->id, label);
    }
    return labels;
}

} // namespace SessionLabels
