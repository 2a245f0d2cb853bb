#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Running tmux and the process queries. Every call has a deadline and the child is killed past
// it, so a hung tmux server never blocks a reply.
namespace TmuxCommands {

// Long enough for a tmux client to start and be answered on a machine busy with builds: with three
// seconds there, a reply's piece failed and the reply stopped halfway.
inline constexpr std::chrono::milliseconds kCommandTimeout { 10000 };

// Standard output as UTF-8 when the program exits 0 within the deadline; none otherwise.
std::optional<QString> runCapturing(
    const QString& executable, const QStringList& arguments, std::chrono::milliseconds timeout = kCommandTimeout);
// True when tmux exits 0 within the deadline.
bool runTmux(const QStringList& arguments, const QString& tmux, const QString& socket,
    std::chrono::milliseconds timeout = kCommandTimeout);
// Whether the pane's program has ended (a pane kept by remain-on-exit); none when tmux does not
// answer or the pane does not exist.
std::optional<bool> paneIsDead(const QString& tmux, const QString& socket, const QString& pane);
// "-S socket" first when the socket is not empty.
QStringList tmuxArguments(const QStringList& arguments, const QString& socket);
// A text sent literally whose last character is ";" gets "\;" there, since tmux reads a lone
// trailing ";" as its command separator.
QString escapeTrailingSemicolon(const QString& text);

} // namespace TmuxCommands
