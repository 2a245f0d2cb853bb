#pragma once

#include "agent/hud/AgentCardPanel.h"

class AgentCardPresenter;

// The agent card's panel in the running program: the card of the overlay's hosting (none before the
// home is made, when every call does nothing).
class HostedAgentCardPanel final : public AgentCardPanel {
public:
    void show(const AgentHUDRender& render) override;
    void close() override;
    [[nodiscard]] bool visible() const override;
    [[nodiscard]] bool closing() const override;
    [[nodiscard]] bool animating() const override;
    [[nodiscard]] std::optional<QRectF> screenFrame() const override;
    bool foldToNotch(std::function<void()> completion) override;

    // The hosting's presenter, when it has its panel.
    [[nodiscard]] static AgentCardPresenter* presenterWithPanel();
};
