#pragma once

#include "agent/hud/AgentHUDRender.h"
#include "agent/hud/AgentHUDView.h"
#include "uikit/UIShots.h"

#include <QList>
#include <QString>

#include <optional>

// The agent card in every state, the notch card and the hint card, for the screenshot renderer.
namespace AgentHUDScenes {

struct Shot {
    QString name;
    AgentHUDRender render;
    AgentHUDView::Style style = AgentHUDView::Style::offscreen;
    bool expanded = true;
    std::optional<int> selected;
};

[[nodiscard]] QList<Shot> shots();
// The card of a shot at its own size (a notch card 400 pt wide), ready to render.
[[nodiscard]] AgentHUDView* build(const Shot& shot);
// Each shot as a scene with a 20 pt margin around the card, prefixed "agent-".
[[nodiscard]] QList<UIShots::Scene> scenes();

} // namespace AgentHUDScenes
