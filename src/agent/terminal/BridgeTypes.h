#pragma once

// Stand-ins for the agent event model's AgentKind and TerminalIdentity until the bridge library
// provides them; only the fields the terminal routing reads are here.

#include <QString>

#include <optional>

enum class AgentKind { claude, codex };

inline QString agentKindName(AgentKind kind)
{
    return kind == AgentKind::claude ? QStringLiteral("claude") : QStringLiteral("codex");
}

struct TerminalIdentity {
    std::optional<QString> program;
    std::optional<QString> sessionID;
    std::optional<QString> tmux;
    std::optional<QString> tty;
    std::optional<QString> pwd;
    std::optional<qint32> pid;
    std::optional<qint32> hostPID;
    std::optional<double> hostStart;
    std::optional<QString> tmuxSocket;
    bool operator==(const TerminalIdentity&) const = default;
};
