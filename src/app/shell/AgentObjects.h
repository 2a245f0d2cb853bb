#pragma once

#include <memory>

class AgentBridgeServer;
class AgentHUDController;
class AgentModeActivation;
class AgentRestingDot;
class AgentSessionStore;
class AgentSummaryClient;
class AgentSummaryRequester;
class EngineEnvironment;
class HostedAgentCardPanel;
class Injector;
class NotchOverlay;
class NotchedScreen;
class TerminalRouter;
class UserDefaults;
class VoceAI;
struct DesktopFacilities;

// The agent subsystem's long-lived objects: built once by the program's start (production() is defined by the
// wiring) and handed by constructor to those that use them. The program has one session store, which the bridge
// feeds and the card and the voice shortcut read, one bridge, which agent mode starts and stops, one terminal
// router, one set of notch wings, one summary cache, one resting dot, one card controller on one card panel and one
// voice-to-agent controller.
struct AgentObjects {
    // The settings store the objects were built over (the start's), which the card's start hands on.
    UserDefaults* defaults = nullptr;
    std::shared_ptr<AgentSessionStore> sessions;
    // Its events go to sessions.
    std::shared_ptr<AgentBridgeServer> bridge;
    // Starts and stops bridge, and with it the card and the voice-to-agent shortcut.
    std::shared_ptr<AgentModeActivation> activation;
    std::shared_ptr<AgentSummaryClient> summaries;
    std::shared_ptr<TerminalRouter> router;
    // Whether a screen has a notch, which the wings' home choice and the card's alerts ask.
    std::shared_ptr<const NotchedScreen> notchedScreen;
    // The notch wings the card's alerts show in, which the home shows the dictation in too (the program's one
    // panel over the notch); the resting dot goes beside their notch.
    std::shared_ptr<NotchOverlay> wings;
    std::shared_ptr<AgentRestingDot> restingDot;
    // The card's panel on the home's card hosting, which the start hands it once the home is made.
    std::shared_ptr<HostedAgentCardPanel> cardPanel;
    // The card's controller over the objects above.
    std::shared_ptr<AgentHUDController> hud;
    // The voice-to-agent controller: agent mode starts its shortcut and freezes a dictation's plan, the dictation
    // road's delivery takes that plan.
    std::shared_ptr<VoceAI> voice;

    // Agent mode, the wings, the card and the voice shortcut keep their settings in defaults. The terminal router types
    // through the given injector, and the voice shortcut reads the screen through it; both
    // reach the rest of the desktop (the application in front, the applications, the clipboard, the hot keys)
    // through the facilities given; the wings' home and the card's alerts ask the given screens; the voice shortcut's
    // structuring runs its local model in the engines' environment given. cardSummaries: where the card's summary lines
    // come from (none: the summary client above; a developer mode gives its own).
    [[nodiscard]] static std::shared_ptr<const AgentObjects> production(UserDefaults& defaults,
        std::shared_ptr<Injector> injector, const DesktopFacilities& desktop,
        std::shared_ptr<const NotchedScreen> notchedScreen, std::shared_ptr<const EngineEnvironment> engines,
        std::shared_ptr<AgentSummaryRequester> cardSummaries = nullptr);
};
