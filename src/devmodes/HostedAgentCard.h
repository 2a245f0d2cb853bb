#pragma once

#include "overlay/AgentCardHosting.h"
#include "overlay/DictationOverlay.h"

#include <QRectF>

#include <memory>
#include <optional>

class AgentCardNotchPlaces;
class GlobalHotKeys;
class NotchWingsView;
class Scheduler;
class KeyTap;
class UserDefaults;

// A fresh dictation overlay that is never activated, with the agent card hosted beside its bar as the
// running home hosts it (the agent card's own presenter; at the notch only with notch places, its edge
// diagnostics describing the given wings), on the desktop's screens, its shortcut registered with the given global
// shortcuts and its keys taken through the given key tap (the ones the mode's runner looked up), following the settings in defaults and animating on the scheduler
// (both outlive it). Main thread only.
struct HostedAgentCard {
    HostedAgentCard(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<GlobalHotKeys> hotKeys,
        std::shared_ptr<KeyTap> keyTap, std::shared_ptr<AgentCardNotchPlaces> notchPlaces = nullptr, std::shared_ptr<NotchWingsView> wings = nullptr);

    DictationOverlay overlay;
    AgentCardHosting hosting;

    // The card's frame on screen (y-up) while its presenter has both a panel and a card view.
    [[nodiscard]] std::optional<QRectF> cardFrame() const;
};
