#pragma once

#include "agent/hud/AgentHUDRender.h"
#include "agent/hud/AgentHUDView.h"
#include "uikit/UIShots.h"

#include <QList>
#include <QString>

#include <functional>

#include <optional>

// The agent card in every state, the notch card and the hint card, for the screenshot renderer.
class Scheduler;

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
[[nodiscard]] AgentHUDView* build(const UserDefaults& defaults, const Shot& shot);
// Each shot as a scene with a 20 pt margin around the card, prefixed "agent-", in the colours of the settings in
// defaults; the wings in them animate on the scheduler. Both outlive the scenes.
[[nodiscard]] QList<UIShots::Scene> scenes(const UserDefaults& defaults, Scheduler& scheduler);

// One picture of the notch group.
using NotchShot = UIShots::FileShot;
// The card as the user meets it at the notch, on a plain backdrop, all light then all dark: the wings
// with each alert, the card leaving and closing into the notch, the open card in each content state and
// the resting dot. The long command and the dots are in Italian whatever the interface language. The wings animate
// on the scheduler; the colours follow the settings in defaults. Both outlive the shots.
[[nodiscard]] QList<NotchShot> notchShots(const UserDefaults& defaults, Scheduler& scheduler);

} // namespace AgentHUDScenes
