/*
 * Converts failure cases to their text names and back by scanning one shared table, so the two
 * directions cannot disagree.
 */
#include "agent/terminal/AgentReplyFailure.h"

#include <array>

namespace {
struct Row {
    AgentReplyFailure failure;
    const char* raw;
};
// A new enum case needs a row here and a larger array size; without its row the case converts to
// an empty string and its name is not recognised.
constexpr std::array<Row, 12> kRows { {
    { AgentReplyFailure::emptyText, "emptyText" },
    { AgentReplyFailure::tooShort, "tooShort" },
    { AgentReplyFailure::noTerminal, "noTerminal" },
    { AgentReplyFailure::unsupportedTerminal, "unsupportedTerminal" },
    { AgentReplyFailure::syncedPanes, "syncedPanes" },
    { AgentReplyFailure::unreadable, "unreadable" },
    { AgentReplyFailure::unexpectedScreen, "unexpectedScreen" },
    { AgentReplyFailure::keyFailed, "keyFailed" },
    { AgentReplyFailure::typeFailed, "typeFailed" },
    { AgentReplyFailure::notVerified, "notVerified" },
    { AgentReplyFailure::notAgent, "notAgent" },
    { AgentReplyFailure::cardChanged, "cardChanged" },
} };
} // namespace

QString rawValue(AgentReplyFailure failure)
{
    for (const auto& row : kRows)
        if (row.failure == failure)
            return QString::fromLatin1(row.raw);
    // Reached only for a value that has no row; callers get a null string, not an error.
    return {};
}

std::optional<AgentReplyFailure> agentReplyFailureFromRaw(const QString& raw)
{
    for (const auto& row : kRows)
        if (raw == QLatin1String(row.raw))
            return row.failure;
    return std::nullopt;
}
