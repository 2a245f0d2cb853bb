#pragma once

#include "agent/terminal/AgentReplyFailure.h"
#include "agent/bridge/AgentEvent.h"
#include "agent/terminal/PaneStatus.h"

#include <QString>

#include <optional>

// One terminal screen the reply typer reads and types into.
class TerminalScreenDriver {
public:
    virtual ~TerminalScreenDriver() = default;
    // None when the pane is fit to be typed into.
    [[nodiscard]] virtual std::optional<AgentReplyFailure> checkPane() const = 0;
    [[nodiscard]] virtual std::optional<PaneStatus> paneStatus() const = 0;
    [[nodiscard]] virtual std::optional<QString> captureScreen() const = 0;
    [[nodiscard]] virtual bool agentRunning(AgentKind agent) const = 0;
    [[nodiscard]] virtual bool sendText(const QString& text) const = 0;
    [[nodiscard]] virtual bool sendKey(const QString& keyName) const = 0;
};

// A screen whose highlighted menu option can be confirmed.
class TerminalClickSubmitting : public TerminalScreenDriver {
public:
    [[nodiscard]] virtual bool submitChoice() const = 0;
};
