/*
 * Reads and types into one tmux pane, starting a tmux client for each query or key press.
 * checkPane(), captureScreen() and agentRunning() all begin with a fresh paneStatus() and give up
 * when it can't be had. sendText() and sendKey() check nothing themselves, so a caller runs
 * checkPane() before them; submitChoice() does both. A tmux failure comes back as none, false or a
 * failure value.
 */
#include "agent/terminal/TmuxScreenDriver.h"

#include "agent/terminal/AgentTerminalReply.h"
#include "agent/terminal/TmuxCommands.h"
#include "platform/ProcessTable.h"

#include <QStringList>

TmuxScreenDriver::TmuxScreenDriver(QString tmux, QString socket, QString pane, qint32 agentPID)
    : m_tmux(std::move(tmux))
    , m_socket(std::move(socket))
    , m_pane(std::move(pane))
    , m_agentPID(agentPID)
{
}

std::optional<PaneStatus> TmuxScreenDriver::paneStatus() const
{
    // All four fields come from one query, so they describe the same moment. Their order is the
    // one PaneStatus::parse() receives.
    const auto output = TmuxCommands::runCapturing(m_tmux,
        TmuxCommands::tmuxArguments(
            { QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), m_pane,
                QStringLiteral("#{pane_in_mode} #{synchronize-panes} #{pane_pid} #{pane_tty}") },
            m_socket));
    if (!output)
        return std::nullopt;
    return PaneStatus::parse(*output);
}

std::optional<AgentReplyFailure> TmuxScreenDriver::checkPane() const
{
    const auto status = paneStatus();
    if (!status)
        return AgentReplyFailure::unreadable;
    // With synchronised panes the keys would reach the neighbouring panes as well; in a mode such
    // as copy mode, tmux would take them itself.
    if (status->synchronized)
        return AgentReplyFailure::syncedPanes;
    if (status->inMode)
        return AgentReplyFailure::unexpectedScreen;
    // A pane kept after its program ended still names that program's pid.
    if (TmuxCommands::paneIsDead(m_tmux, m_socket, m_pane) != std::optional<bool>(false))
        return AgentReplyFailure::notAgent;
    // Climbs from the agent to its parents until it meets the pane's own process: agent 900 with
    // parent 850 passes on the second step when the pane's pid is 850. Reaching pid 1, or a
    // process without a known parent, means the agent runs elsewhere. The limit of 64 steps ends
    // the walk even if the parent links formed a loop.
    std::optional<qint32> current = m_agentPID;
    for (int step = 0; step < 64; ++step) {
        if (!current || *current <= 1)
            return AgentReplyFailure::notAgent;
        if (*current == status->panePID)
            return std::nullopt;
        current = ProcessTable::parentPID(*current);
    }
    return AgentReplyFailure::notAgent;
}

std::optional<QString> TmuxScreenDriver::captureScreen() const
{
    const auto status = paneStatus();
    if (!status || status->inMode)
        return std::nullopt;
    // -J: a line the terminal wrapped comes back whole, so a long answer in the prompt or in a
    // field is read as the one line the checks expect. -J keeps trailing blanks; they go here.
    const auto screen = TmuxCommands::runCapturing(m_tmux,
        TmuxCommands::tmuxArguments(
            { QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-J"), QStringLiteral("-t"), m_pane },
            m_socket));
    if (!screen)
        return std::nullopt;
    QStringList lines = screen->split(u'\n');
    for (QString& line : lines) {
        // Only spaces at the end go; emptied lines stay, so the rows keep their positions.
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1) == u' ')
            --end;
        line.truncate(end);
    }
    return lines.join(u'\n');
}

bool TmuxScreenDriver::agentRunning(AgentKind agent) const
{
    const auto status = paneStatus();
    if (!status || status->inMode)
        return false;
    // The processes on the pane's terminal, as `ps -o command= -t` would list them.
    const auto listing = ProcessTable::commandLinesOnTerminal(status->tty);
    if (!listing || listing->isEmpty())
        return false;
    return AgentTerminalReply::paneListsAgent(listing->join(u'\n'), agent);
}

bool TmuxScreenDriver::sendText(const QString& text) const
{
    // -l types the text as characters, so the word "Enter" is not taken for the key; "--" lets a
    // text begin with a dash. Nothing is submitted here.
    return TmuxCommands::runTmux(
        { QStringLiteral("send-keys"), QStringLiteral("-t"), m_pane, QStringLiteral("-l"), QStringLiteral("--"), text },
        m_tmux, m_socket);
}

bool TmuxScreenDriver::sendKey(const QString& keyName) const
{
    // Without -l, tmux looks the name up as a key.
    return TmuxCommands::runTmux(
        { QStringLiteral("send-keys"), QStringLiteral("-t"), m_pane, keyName }, m_tmux, m_socket);
}

bool TmuxScreenDriver::submitChoice() const
{
    // Checked again right before Enter, since the pane may have changed after the option was
    // highlighted; a value here is a failure.
    if (checkPane())
        return false;
    return sendKey(QStringLiteral("Enter"));
}
