#pragma once

#include <QString>

#include <optional>

// How the router reaches an agent's terminal.
enum class TerminalRouteStrategy { tmux, terminalApp, iterm, activateApp, frontmost };

QString rawValue(TerminalRouteStrategy strategy);
// Exactly the five case names.
std::optional<TerminalRouteStrategy> terminalRouteStrategyFromRaw(const QString& raw);
