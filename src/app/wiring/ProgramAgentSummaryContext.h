#pragma once

#include "agent/bridge/AgentSummaryContext.h"

// The program's account token and interface language, for the agent card's summaries.
class ProgramAgentSummaryContext final : public AgentSummaryContext {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString language() const override;
};
