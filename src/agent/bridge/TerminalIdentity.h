#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Where an agent runs, as far as its hook's environment shows. Every field is optional; the identity
// with all fields absent is the empty identity, which the session store treats as "no terminal".
struct TerminalIdentity {
    std::optional<QString> program; // TERM_PROGRAM
    std::optional<QString> sessionID; // the terminal's own session identifier
    std::optional<QString> tmux; // tmux pane identifier, e.g. "%7"
    std::optional<QString> tty; // device path of the controlling terminal
    std::optional<QString> pwd; // working directory the hook saw
    std::optional<qint32> pid; // the agent's process id (2 or more)
    std::optional<qint32> hostPID; // the hosting application's process id (2 or more)
    std::optional<double> hostStart; // start time of the hosting process
    std::optional<QString> tmuxSocket; // path of the tmux server's socket

    [[nodiscard]] bool isEmpty() const;
    // Short display name, e.g. "iTerm · %7" or "Terminal · ttys004".
    [[nodiscard]] QString label() const;

    // JSON form: field names as keys, absent fields left out.
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static TerminalIdentity fromJson(const QJsonObject& object);

    bool operator==(const TerminalIdentity&) const = default;
};
