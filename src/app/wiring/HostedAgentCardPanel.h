#pragma once

#include "agent/hud/AgentCardPanel.h"

#include <QPointer>

class AgentCardHosting;
class AgentCardPresenter;
class AgentHUDController;

// The agent card's panel in the running program: the card of the overlay's hosting (none before the home is made,
// when every call does nothing).
class HostedAgentCardPanel final : public AgentCardPanel {
public:
    // The controller whose card this is: the hosting's answers go to it (none: they go nowhere).
    void answerTo(AgentHUDController& controller) { m_controller = &controller; }
    // The home's card hosting, once the home is made.
    void host(AgentCardHosting& hosting) { m_hosting = &hosting; }
    [[nodiscard]] AgentCardHosting* hosting() const { return m_hosting.data(); }

    void show(const AgentHUDRender& render) override;
    void close() override;
    [[nodiscard]] bool visible() const override;
    [[nodiscard]] bool closing() const override;
    [[nodiscard]] bool animating() const override;
    [[nodiscard]] std::optional<QRectF> screenFrame() const override;
    bool foldToNotch(std::function<void()> completion) override;

    // The hosting's presenter, when it has its panel.
    [[nodiscard]] AgentCardPresenter* presenterWithPanel() const;

private:
    QPointer<AgentHUDController> m_controller;
    QPointer<AgentCardHosting> m_hosting;
};
