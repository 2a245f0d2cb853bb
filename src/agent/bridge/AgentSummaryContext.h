#pragma once

#include "agent/bridge/AgentMessageShaping.h"
#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// What the summary client asks of the program: the account's token for the backend and the language the
// summaries are written in.
class AgentSummaryContext {
public:
    virtual ~AgentSummaryContext() = default;
    // The bearer token; none (or empty) keeps every summary local.
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    [[nodiscard]] virtual QString language() const = 0;
};

// No account: no token, so summaries stay local; the interface's language.
class NullAgentSummaryContext final : public AgentSummaryContext, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() const override { return std::nullopt; }
    [[nodiscard]] QString language() const override { return AgentMessageShaping::currentUILanguage(); }
};
