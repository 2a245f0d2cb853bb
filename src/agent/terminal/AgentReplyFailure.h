#pragma once

#include <QString>

#include <optional>

// Why a typed reply stopped; the raw text of each case is its name.
enum class AgentReplyFailure {
    emptyText,
    tooShort,
    noTerminal,
    unsupportedTerminal,
    syncedPanes,
    unreadable,
    unexpectedScreen,
    keyFailed,
    typeFailed,
    notVerified,
    notAgent,
    cardChanged,
};

QString rawValue(AgentReplyFailure failure);
// Exactly the twelve case names, case-sensitive; anything else has no value.
std::optional<AgentReplyFailure> agentReplyFailureFromRaw(const QString& raw);
