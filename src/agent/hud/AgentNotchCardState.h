#pragma once

#include "agent/bridge/AgentSummaryClient.h"
#include "agent/hud/AgentHUDRender.h"
#include "agent/hud/AgentHUDState.h"

#include <QString>

#include <optional>

// The card as it shows docked at the notch: one summary line, options once revealed, hint and reply.
struct AgentNotchCardState {
    std::optional<AgentHUDState> state;
    std::optional<QString> key;
    bool moreWaiting = false;
    bool revealed = false;
    std::optional<AgentHUDRender::ReplyRow> reply;

    [[nodiscard]] bool hasCard() const { return state.has_value(); }
    bool operator==(const AgentNotchCardState&) const = default;
};

// The summary asked for a card state; none for cards without a message of the agent.
std::optional<AgentSummaryRequest> summaryRequest(const AgentHUDState& state);
// The compact render of the notch card. summaryText: the coordinator's text for this key, if any.
AgentHUDRender notchCardRender(const AgentHUDState& state, const std::optional<QString>& key,
    const std::optional<QString>& summaryText, bool revealed, bool moreWaiting, const std::optional<QString>& hint,
    const std::optional<AgentHUDRender::ReplyRow>& reply);
