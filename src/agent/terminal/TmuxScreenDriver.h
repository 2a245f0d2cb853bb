/*
 * Declares the tmux form of a terminal screen. An object holds only the pane's address and the
 * agent's pid, set at construction and changed by none of its operations, so whatever it reports
 * about the pane is read from tmux at that moment.
 */
#pragma once

#include "agent/terminal/TerminalScreenDriver.h"

// One tmux pane, queried anew by every operation.
class TmuxScreenDriver final : public TerminalClickSubmitting {
public:
    TmuxScreenDriver(QString tmux, QString socket, QString pane, qint32 agentPID);

    std::optional<AgentReplyFailure> checkPane() const override;
    std::optional<PaneStatus> paneStatus() const override;
    std::optional<QString> captureScreen() const override;
    bool agentRunning(AgentKind agent) const override;
    bool sendText(const QString& text) const override;
    bool sendKey(const QString& keyName) const override;
    bool submitChoice() const override;

    [[nodiscard]] const QString& tmux() const { return m_tmux; }
    [[nodiscard]] const QString& socket() const { return m_socket; }
    [[nodiscard]] const QString& pane() const { return m_pane; }
    [[nodiscard]] qint32 agentPID() const { return m_agentPID; }

private:
    QString m_tmux;
    // Empty means no -S option is passed.
    QString m_socket;
    QString m_pane;
    // Where checkPane() starts its climb; a value of 1 or less never passes.
    qint32 m_agentPID;
};
