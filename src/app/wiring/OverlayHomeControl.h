#pragma once

#include "app/shell/HomeControl.h"
#include "core/SlotInventory.h"
#include "overlay/AgentCardHosting.h"
#include "platform/Clock.h"

#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>

class AgentCardHosting;
class AgentCardNotchPlaces;
class AgentCardStatus;
class BarReadiness;
class HomeListeningLevel;
class CaretIndicatorControl;
class DictationOverlay;
class GlobalHotKeys;
class UserDefaults;
class NotchOverlayControl;
class SignedOutCard;
struct QVHintKind;

// The delegate's home: what each dictation state makes the bar home, the notch wings and the caret
// indicator show, when the resting bar is switched on at all, and the notch hover handling.
class OverlayHomeControl final : public HomeControl {
    Q_OBJECT
public:
    // What the home asks of its neighbours: whether the bar may show, the agent card's state, where the agent
    // card hangs in the notch home. An empty role gets its Null implementation (logged).
    struct Roles {
        std::shared_ptr<BarReadiness> readiness;
        std::shared_ptr<AgentCardStatus> cardStatus;
        std::shared_ptr<AgentCardNotchPlaces> cardNotchPlaces;
        // How the agent card's presenters are made; none: no agent card.
        std::shared_ptr<AgentCardPresenters> cardPresenters;

        // Every role, a Null one counted as empty, for the production-wiring check.
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    // cardHotKeys: the desktop's global shortcuts, where the agent card's shortcut is registered; cardKeyTap: the
    // desktop's key filter that gives the expanded card its keys; defaults: the settings the bar's readiness, the
    // notch hover, the ready card and the caret indicator read.
    OverlayHomeControl(Roles roles, std::shared_ptr<DictationOverlay> overlay,
        std::shared_ptr<CaretIndicatorControl> caret, std::shared_ptr<NotchOverlayControl> notch,
        std::shared_ptr<GlobalHotKeys> cardHotKeys, std::shared_ptr<KeyTap> cardKeyTap, UserDefaults& defaults,
        Clock& clock, Scheduler& scheduler);
    ~OverlayHomeControl() override;

    void setLevelProvider(std::function<float()> level) override;
    void activateOverlayIfReady() override;
    void applyNotchHover() override;
    void collapseNotchOnResign() override;
    void showReadyCard() override;
    void showTestHintPanel(const QString& kind) override;
    void hideNotchNow() override;
    void setOnboardingHomeActivated(bool activated) override;
    [[nodiscard]] bool onboardingHomeActivated() const override { return m_onboardingHomeActivated; }
    void activateOnboardingHome(bool notch) override;
    void showOnboardingHint(const QString& text, bool green, const std::optional<QString>& highlight,
        std::optional<double> seconds) override;
    void dismissHintCardThen(std::function<void()> completion) override;
    void setOverlayBusy(bool busy) override;
    void showNotchText(const NotchText& text, bool hold, std::function<void()> completion) override;
    void showNotchCheck() override;
    void setNotchLook(std::optional<NotchOverlayControl::Look> look) override;
    void showOnboardingConfetti() override;
    void showSignInCard(bool hadSession, std::function<void()> signIn) override;
    void showWelcomeCard() override;
    void dismissHintCard() override;
    [[nodiscard]] bool isHintCardVisible() const override;
    void showDictating() override;
    void overlayRefresh() override;
    void showDictationFailed() override;
    void hideCaretIndicator() override;
    void setCaretWordCount(int words) override;
    [[nodiscard]] bool agentConnectPromptShowing() const override;
    void shakeAgentCard() override;
    void presentState(DictationState state) override;
    [[nodiscard]] CaretIndicatorPlace caretIndicatorPlace() const override { return m_caretPlace; }

    // The roles it holds (an empty one was given its Null).
    [[nodiscard]] const Roles& roles() const { return m_roles; }
    // Its roles, and whether each signal is heard, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

    [[nodiscard]] DictationOverlay& overlay() const { return *m_overlay; }
    [[nodiscard]] AgentCardHosting& agent() const { return *m_agent; }

    // The indicator and the wings the home drives (the production ones are checked by tests).
    [[nodiscard]] const CaretIndicatorControl* caretIndicator() const { return m_caret.get(); }
    [[nodiscard]] const NotchOverlayControl* notchOverlay() const { return m_notch.get(); }
    // The hint card beside the bar, once a hint was shown.
    [[nodiscard]] SignedOutCard* hintCard() const { return m_hint.get(); }

private:
    void updateCaretIndicator(DictationState state);
    void updateOverlay(DictationState state);
    void showHintCard(const QVHintKind& kind, std::function<void()> signIn = nullptr);
    // The hint card beside the bar, made for the first hint and kept.
    SignedOutCard& hint();
    // The notch hover: the pointer watch, its moves, and the poll while the pointer is near the notch.
    [[nodiscard]] bool notchHoverWanted() const;
    void watchPointer();
    void notchHoverMouseMoved(QPointF pointer);
    void startHoverPoll();
    void scheduleHoverTick();
    void hoverTick();
    void stopHoverPoll();
    void stopHoverTimers();

    Roles m_roles;
    std::shared_ptr<DictationOverlay> m_overlay;
    std::shared_ptr<CaretIndicatorControl> m_caret;
    std::shared_ptr<NotchOverlayControl> m_notch;
    std::shared_ptr<HomeListeningLevel> m_level;
    std::unique_ptr<AgentCardHosting> m_agent;
    std::unique_ptr<SignedOutCard> m_hint;
    // What the signed-out card's sign-in runs, for the card on screen.
    std::function<void()> m_signIn;
    UserDefaults& m_defaults;
    Clock& m_clock;
    Scheduler& m_scheduler;
    bool m_onboardingHomeActivated = false;
    DictationState m_lastState = DictationState::idle;
    CaretIndicatorPlace m_caretPlace = CaretIndicatorPlace::none;
    Scheduler::Token m_pointerWatch = 0;
    Scheduler::Token m_hoverPoll = 0;
    QPointF m_lastPointer { -1e9, -1e9 };
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
