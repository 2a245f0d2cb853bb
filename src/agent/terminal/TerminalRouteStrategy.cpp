/*
 * Converts a route strategy to its text name and back through one shared table, so both directions
 * always agree.
 */
#include "agent/terminal/TerminalRouteStrategy.h"

#include <array>

namespace {
// A new strategy needs a row here and a larger array size; without a row rawValue() gives a null
// string.
constexpr std::array<std::pair<TerminalRouteStrategy, const char*>, 5> kNames { {
    { TerminalRouteStrategy::tmux, "tmux" },
    { TerminalRouteStrategy::terminalApp, "terminalApp" },
    { TerminalRouteStrategy::iterm, "iterm" },
    { TerminalRouteStrategy::activateApp, "activateApp" },
    { TerminalRouteStrategy::frontmost, "frontmost" },
} };
} // namespace

QString rawValue(TerminalRouteStrategy strategy)
{
    for (const auto& [value, name] : kNames)
        if (value == strategy)
            return QString::fromLatin1(name);
    return {};
}

std::optional<TerminalRouteStrategy> terminalRouteStrategyFromRaw(const QString& raw)
{
    for (const auto& [value, name] : kNames)
        if (raw == QLatin1String(name))
            return value;
    return std::nullopt;
}
