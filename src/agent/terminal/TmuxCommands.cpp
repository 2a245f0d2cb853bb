/*
 * Runs programs with a deadline and reduces the outcome to text, a flag or none, logging a
 * timeout. runTmux() adds the socket itself, while runCapturing() knows nothing of tmux, so its
 * callers pass their arguments through tmuxArguments() first.
 */
#include "agent/terminal/TmuxCommands.h"

#include "platform/ChildProcess.h"
#include "platform/Log.h"

#include <QStringDecoder>

namespace TmuxCommands {

std::optional<QString> runCapturing(
    const QString& executable, const QStringList& arguments, std::chrono::milliseconds timeout)
{
    const CommandResult result = runCommand(executable, arguments, timeout);
    if (result.timedOut)
        qv::log(QStringLiteral("AGENT terminale: %1 senza risposta entro %2 ms — terminato")
                    .arg(executable)
                    .arg(timeout.count()));
    if (!result.succeeded())
        return std::nullopt;
    // Stateless makes a character cut off at the end an error too. The decoding takes place when
    // the result becomes a QString, so hasError() has a meaning only after that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(result.standardOutput);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool runTmux(
    const QStringList& arguments, const QString& tmux, const QString& socket, std::chrono::milliseconds timeout)
{
    const CommandResult result = runCommand(tmux, tmuxArguments(arguments, socket), timeout);
    if (result.timedOut)
        qv::log(QStringLiteral("AGENT terminale: tmux senza risposta entro %1 ms — terminato").arg(timeout.count()));
    return result.succeeded();
}

std::optional<bool> paneIsDead(const QString& tmux, const QString& socket, const QString& pane)
{
    const auto output = runCapturing(tmux,
        tmuxArguments(
            { QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), pane,
                QStringLiteral("#{pane_dead}") },
            socket));
    if (!output)
        return std::nullopt;
    // tmux ends its answer with a line break, hence the trim. Anything but 1 or 0, an empty answer
    // included, counts as unknown, not as alive.
    const QString flag = output->trimmed();
    if (flag == QStringLiteral("1"))
        return true;
    if (flag == QStringLiteral("0"))
        return false;
    return std::nullopt;
}

QStringList tmuxArguments(const QStringList& arguments, const QString& socket)
{
    if (socket.isEmpty())
        return arguments;
    // -S is an option of tmux itself, so it must stand before the command name.
    return QStringList { QStringLiteral("-S"), socket } + arguments;
}

QString escapeTrailingSemicolon(const QString& text)
{
    if (!text.endsWith(u';'))
        return text;
    // Only the last character changes: "a;b" stays as it is, "a;;" becomes "a;\;".
    return text.left(text.size() - 1) + QStringLiteral("\\;");
}

} // namespace TmuxCommands
