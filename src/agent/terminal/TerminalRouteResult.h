#pragma once

#include "agent/terminal/TerminalRouteStrategy.h"

#include <QString>

#include <optional>

// How a router operation ended: the strategy finally used, whether it reached the target, and a
// short reason (or the tmux pane, or "dry-run").
struct TerminalRouteResult {
    TerminalRouteStrategy strategy = TerminalRouteStrategy::frontmost;
    bool delivered = false;
    std::optional<QString> detail;
    bool operator==(const TerminalRouteResult&) const = default;
};
